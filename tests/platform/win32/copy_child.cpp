// The child of the copy that is ended midway: copies its first argument to
// its second over and over until it is ended from outside.
#include "platform/file_ops.h"

int main(int argc, char* argv[]) {
    if (argc != 3) return 2;
    for (;;) platform::copyFile(argv[1], argv[2]);
}
