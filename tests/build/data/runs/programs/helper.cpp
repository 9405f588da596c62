// A program that a test program runs.
int main() { return 0; }
