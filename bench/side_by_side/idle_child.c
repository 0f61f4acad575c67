/* The long-running program that every supervisor in side_by_side_bench.sh
 * watches. It appends "<pid> <microseconds since the epoch>" to the file named
 * by its one argument: the benchmark finds a replacement by polling that file
 * and takes the moment the replacement began to run from the line itself, so
 * that the figure does not depend on how often the file is polled. Then it
 * sleeps until a signal ends it, adding no processor time or wake-ups of its
 * own to what the supervisors are measured on. */
#include <fcntl.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s PID_FILE\n", argv[0]);
        return 2;
    }
    /* Read first: what follows is the program's own work, not the start. */
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    int fd = open(argv[1], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        perror(argv[1]);
        return 1;
    }
    char line[64];
    int length = snprintf(line, sizeof line, "%ld %lld\n", (long)getpid(),
                          (long long)now.tv_sec * 1000000 + now.tv_nsec / 1000);
    /* One write of a whole line, so that a reader never sees half a pid. */
    if (write(fd, line, (size_t)length) != length) {
        perror(argv[1]);
        return 1;
    }
    close(fd);
    for (;;) pause();
}
