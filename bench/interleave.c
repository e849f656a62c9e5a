/* Times whole commands in turn, so that the machine's drift falls on every
 * command alike: each round runs every command once, in an order of its own
 * (a shuffle from a fixed seed), since a run pays for the caches that the run
 * before it left. The wall time of each run from its start to its reaping,
 * and each command's median and lowest; then its peak memory,
 * from one run more of each. That run is forked, not spawned: a spawned
 * child shares this program's memory until it execs, and the kernel counts
 * those pages as its own peak.
 *
 *   interleave RUNS WARMUP COMMAND...
 *
 * Each COMMAND is one argument, split at blanks into the program and its
 * arguments (no shell); its output goes to /dev/null. Prints one line a
 * command: median and lowest milliseconds, peak KiB, then the command. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static int compare(const void* a, const void* b) {
    double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: interleave RUNS WARMUP COMMAND...\n");
        return 2;
    }
    int runs = atoi(argv[1]), warmup = atoi(argv[2]), count = argc - 3;
    char*** commands = calloc((size_t)count, sizeof *commands);
    double* times = calloc((size_t)count * (size_t)runs, sizeof *times);
    long* peak = calloc((size_t)count, sizeof *peak);
    for (int c = 0; c < count; ++c) {
        char* words = strdup(argv[3 + c]);
        commands[c] = calloc(strlen(words) / 2 + 2, sizeof(char*));
        int n = 0;
        for (char* w = strtok(words, " "); w != NULL; w = strtok(NULL, " ")) commands[c][n++] = w;
    }
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    int* order = calloc((size_t)count, sizeof *order);
    for (int c = 0; c < count; ++c) order[c] = c;
    unsigned long seed = 1;
    for (int r = -warmup; r < runs; ++r) {
        for (int k = count - 1; k > 0; --k) {
            seed = seed * 6364136223846793005UL + 1442695040888963407UL;
            int j = (int)((seed >> 33) % (unsigned long)(k + 1)), t = order[k];
            order[k] = order[j];
            order[j] = t;
        }
        for (int k = 0; k < count; ++k) {
            int c = order[k];
            double start = now();
            pid_t pid;
            if (posix_spawn(&pid, commands[c][0], &quiet, NULL, commands[c], environ) != 0) {
                fprintf(stderr, "interleave: cannot start %s\n", commands[c][0]);
                return 1;
            }
            int status;
            if (waitpid(pid, &status, 0) != pid) return 1;
            double took = now() - start;
            if (r >= 0) times[c * runs + r] = took;
        }
    }
    for (int c = 0; c < count; ++c) {
        pid_t pid = fork();
        if (pid == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execv(commands[c][0], commands[c]);
            _exit(127);
        }
        int status;
        struct rusage usage;
        if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return 1;
        peak[c] = usage.ru_maxrss;
    }
    for (int c = 0; c < count; ++c) {
        double* t = times + c * runs;
        qsort(t, (size_t)runs, sizeof *t, compare);
        double median = runs % 2 ? t[runs / 2] : (t[runs / 2 - 1] + t[runs / 2]) / 2;
        printf("%.4f %.4f %ld %s\n", median, t[0], peak[c], argv[3 + c]);
    }
    return 0;
}
