/* A shared library that loads but offers no JNI_CreateJavaVM. */
int kx3_not_a_jvm(void) { return 0; }
