// What a draw's 120 bytes of push constants hold, copied word by word into a buffer the test reads back.
struct pushed_block
{
    uint4 words[7];
    uint2 tail;
};
[[vk::push_constant]] ConstantBuffer<pushed_block> pushed;

RWStructuredBuffer<uint> words : register(u0);

[numthreads(1, 1, 1)]
void words_cs()
{
    for (uint n = 0; n < 7; ++n)
    {
        words[n * 4 + 0] = pushed.words[n].x;
        words[n * 4 + 1] = pushed.words[n].y;
        words[n * 4 + 2] = pushed.words[n].z;
        words[n * 4 + 3] = pushed.words[n].w;
    }
    words[28] = pushed.tail.x;
    words[29] = pushed.tail.y;
}
