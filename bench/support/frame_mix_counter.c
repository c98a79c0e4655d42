// What each presented frame of the advanced renderer records, counted at the Vulkan calls: a library preloaded into
// the release program, which appends one line a frame to the file named by KQ29_FRAME_MIX (default
// "frame_mix.txt"): the draws, how often the pipeline, the binding sets, the vertex and the index buffers changed
// between two draws of a command buffer (and how many draws had any of them changed), the push-constant writes, and
// the distinct pipelines, binding sets and buffers the frame's draws used. The draw-recording benchmark's mix
// (bench/renderer/d3d12/draw_recording_bench.cpp) comes from it. Built and used by hand, not by the build:
//
//   gcc -O2 -shared -fPIC bench/support/frame_mix_counter.c -o /tmp/frame_mix_counter.so -ldl
//   then, in a copy of content/ whose kq29.ini says "gfxrenderer advanced", run the program with
//   LD_PRELOAD=/tmp/frame_mix_counter.so VK_DRIVER_FILES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json
//   under xvfb-run -a -s "-screen 0 1280x720x24": kq29 -s kq29demo.scn -v kq29-101
//
// The program records on one thread; the counter is not meant for more.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vulkan/vulkan.h>

enum
{
    max_lists = 64,
    max_objects = 65536,
    max_sets = 4
};

struct bound
{
    uint64_t pipeline;
    uint64_t sets[max_sets];
    uint64_t vertex[2];
    uint64_t index;
};

struct list_state
{
    VkCommandBuffer buffer;
    struct bound now;
    struct bound at_last_draw;
    int drawn;
};

struct objects
{
    uint64_t values[max_objects];
    int count;
};

static struct list_state lists[max_lists];
static int list_count;
static struct objects pipelines, binding_sets, vertex_buffers, index_buffers;
static long draws, states, pipeline_changes, binding_changes, vertex_changes, index_changes, pushes;
static int frame;

static struct list_state* list_of(VkCommandBuffer Buffer)
{
    for (int i = 0; i < list_count; ++i)
    {
        if (lists[i].buffer == Buffer)
        {
            return &lists[i];
        }
    }
    struct list_state* list = &lists[list_count < max_lists ? list_count++ : max_lists - 1];
    memset(list, 0, sizeof(*list));
    list->buffer = Buffer;
    return list;
}

static void add(struct objects* Objects, uint64_t Value)
{
    if (Value == 0)
    {
        return;
    }
    for (int i = 0; i < Objects->count; ++i)
    {
        if (Objects->values[i] == Value)
        {
            return;
        }
    }
    if (Objects->count < max_objects)
    {
        Objects->values[Objects->count++] = Value;
    }
}

#define NEXT(name)                                                                                                     \
    static PFN_##name next = NULL;                                                                                     \
    if (next == NULL)                                                                                                  \
    {                                                                                                                  \
        next = (PFN_##name)dlsym(RTLD_NEXT, #name);                                                                    \
    }

VkResult vkBeginCommandBuffer(VkCommandBuffer Buffer, VkCommandBufferBeginInfo const* Info)
{
    NEXT(vkBeginCommandBuffer);
    struct list_state* list = list_of(Buffer);
    memset(&list->now, 0, sizeof(list->now));
    list->drawn = 0;
    return next(Buffer, Info);
}

void vkCmdBindPipeline(VkCommandBuffer Buffer, VkPipelineBindPoint Point, VkPipeline Pipeline)
{
    NEXT(vkCmdBindPipeline);
    if (Point == VK_PIPELINE_BIND_POINT_GRAPHICS)
    {
        list_of(Buffer)->now.pipeline = (uint64_t)Pipeline;
    }
    next(Buffer, Point, Pipeline);
}

void vkCmdBindDescriptorSets(VkCommandBuffer Buffer, VkPipelineBindPoint Point, VkPipelineLayout Layout,
                             uint32_t First, uint32_t Count, VkDescriptorSet const* Sets, uint32_t DynamicCount,
                             uint32_t const* Dynamic)
{
    NEXT(vkCmdBindDescriptorSets);
    if (Point == VK_PIPELINE_BIND_POINT_GRAPHICS)
    {
        struct list_state* list = list_of(Buffer);
        for (uint32_t i = 0; i < Count && First + i < max_sets; ++i)
        {
            list->now.sets[First + i] = (uint64_t)Sets[i];
        }
    }
    next(Buffer, Point, Layout, First, Count, Sets, DynamicCount, Dynamic);
}

void vkCmdBindVertexBuffers(VkCommandBuffer Buffer, uint32_t First, uint32_t Count, VkBuffer const* Buffers,
                            VkDeviceSize const* Offsets)
{
    NEXT(vkCmdBindVertexBuffers);
    struct list_state* list = list_of(Buffer);
    for (uint32_t i = 0; i < Count && First + i < 2; ++i)
    {
        list->now.vertex[First + i] = (uint64_t)Buffers[i];
    }
    next(Buffer, First, Count, Buffers, Offsets);
}

void vkCmdBindIndexBuffer(VkCommandBuffer Buffer, VkBuffer Index, VkDeviceSize Offset, VkIndexType Type)
{
    NEXT(vkCmdBindIndexBuffer);
    list_of(Buffer)->now.index = (uint64_t)Index;
    next(Buffer, Index, Offset, Type);
}

void vkCmdPushConstants(VkCommandBuffer Buffer, VkPipelineLayout Layout, VkShaderStageFlags Stages, uint32_t Offset,
                        uint32_t Size, void const* Values)
{
    NEXT(vkCmdPushConstants);
    ++pushes;
    next(Buffer, Layout, Stages, Offset, Size, Values);
}

static void count_draw(VkCommandBuffer Buffer)
{
    struct list_state* list = list_of(Buffer);
    struct bound const* now = &list->now;
    struct bound const* before = &list->at_last_draw;
    int const first = !list->drawn;
    int const pipeline = first || now->pipeline != before->pipeline;
    int const sets = first || memcmp(now->sets, before->sets, sizeof(now->sets)) != 0;
    int const vertex = first || memcmp(now->vertex, before->vertex, sizeof(now->vertex)) != 0;
    int const index = first || now->index != before->index;
    ++draws;
    pipeline_changes += pipeline;
    binding_changes += sets;
    vertex_changes += vertex;
    index_changes += index;
    states += pipeline || sets || vertex || index;
    list->at_last_draw = *now;
    list->drawn = 1;
    add(&pipelines, now->pipeline);
    for (int i = 0; i < max_sets; ++i)
    {
        add(&binding_sets, now->sets[i]);
    }
    add(&vertex_buffers, now->vertex[0]);
    add(&vertex_buffers, now->vertex[1]);
    add(&index_buffers, now->index);
}

void vkCmdDraw(VkCommandBuffer Buffer, uint32_t Vertices, uint32_t Instances, uint32_t FirstVertex,
               uint32_t FirstInstance)
{
    NEXT(vkCmdDraw);
    count_draw(Buffer);
    next(Buffer, Vertices, Instances, FirstVertex, FirstInstance);
}

void vkCmdDrawIndexed(VkCommandBuffer Buffer, uint32_t Indices, uint32_t Instances, uint32_t FirstIndex,
                      int32_t VertexOffset, uint32_t FirstInstance)
{
    NEXT(vkCmdDrawIndexed);
    count_draw(Buffer);
    next(Buffer, Indices, Instances, FirstIndex, VertexOffset, FirstInstance);
}

VkResult vkQueuePresentKHR(VkQueue Queue, VkPresentInfoKHR const* Info)
{
    NEXT(vkQueuePresentKHR);
    char const* path = getenv("KQ29_FRAME_MIX");
    FILE* file = fopen(path != NULL ? path : "frame_mix.txt", "a");
    if (file != NULL)
    {
        fprintf(file,
                "frame %d draws %ld states %ld pipeline_changes %ld binding_changes %ld vertex_changes %ld "
                "index_changes %ld pushes %ld pipelines %d binding_sets %d vertex_buffers %d index_buffers %d\n",
                frame, draws, states, pipeline_changes, binding_changes, vertex_changes, index_changes, pushes,
                pipelines.count, binding_sets.count, vertex_buffers.count, index_buffers.count);
        fclose(file);
    }
    ++frame;
    draws = states = pipeline_changes = binding_changes = vertex_changes = index_changes = pushes = 0;
    pipelines.count = binding_sets.count = vertex_buffers.count = index_buffers.count = 0;
    return next(Queue, Info);
}
