// The test programs' main: the test files print what they know as the
// program starts.
int main() { return 0; }
