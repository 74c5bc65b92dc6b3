// The floor that a whole run is measured against: it reads standard input to
// its end through stdio, as the program's character reads do, and writes a
// stored transcript with one fwrite. It computes nothing and uses no heap of
// its own; the transcript is read from the file named by its argument into a
// static buffer before standard input is touched.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace {

// A transcript of an 80-character line is about 4 KiB.
char transcript[1 << 16];

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fputs("usage: nibring_baseline TRANSCRIPT < input\n", stderr);
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY);
    if (fd < 0) {
        perror(argv[1]);
        return 2;
    }
    size_t size = 0;
    for (;;) {
        const ssize_t got = read(fd, transcript + size, sizeof transcript - size);
        if (got <= 0) {
            break;
        }
        size += static_cast<size_t>(got);
    }
    close(fd);
    if (size == sizeof transcript) {
        fputs("nibring_baseline: transcript too large\n", stderr);
        return 2;
    }
    while (getchar() != EOF) {
    }
    if (fwrite(transcript, 1, size, stdout) != size || fflush(stdout) != 0) {
        return 2;
    }
    return 0;
}
