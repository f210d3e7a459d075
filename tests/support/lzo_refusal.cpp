// lzo_refusal: a preloaded stand-in for the compression library's start-up check that always
// refuses, so that a test can see the program stop at start-up with its message.
extern "C" int __lzo_init_v2(unsigned, int, int, int, int, int, int, int, int, int) { return -1; }
