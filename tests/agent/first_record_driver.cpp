// A fresh process whose first trace record comes from one unit, so that the
// test can check that the trace names the build before it:
//   first_record_driver <trace file> bridge|cipher
#include <cstdio>
#include <cstring>

#include "cry.h"
#include "jni/kx3sjni.h"
#include "ras1.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <trace file> bridge|cipher\n", argv[0]);
        return 2;
    }
    ras1::SetFile(argv[1], 0);
    ras1::Configure("error");
    if (std::strcmp(argv[2], "bridge") == 0) {
        // No virtual machine is loaded: the bridge traces its attach error.
        SimpleJNI::getThreadInstance();
        return 0;
    }
    if (std::strcmp(argv[2], "cipher") == 0) {
        char text[] = "not a cipher text";
        char* plain = nullptr;
        int length = 0;
        CRY_Decrypt(text, static_cast<int>(std::strlen(text)), &plain, &length);
        return 0;
    }
    return 2;
}
