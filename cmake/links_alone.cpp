// Linked with one library's every object and its declared dependencies, to
// prove they are enough (cmake/ZoltLibrary.cmake); never run.
int main()
{
    return 0;
}
