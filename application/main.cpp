// Program entry of the simulator.
int main()
{
    return 0;
}
