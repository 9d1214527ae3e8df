/* The benchmark's anchor for whole processes: reads numbers, one a line, from standard input and
 * writes each converted from one base to another by GMP (mpz_set_str, mpz_get_str), the same
 * text-to-text job as quorvan-convert FROM TO on integers.
 *   gmp_convert FROM TO < numbers */
#include <gmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: gmp_convert FROM TO < numbers\n");
        return 2;
    }
    const int from = atoi(argv[1]);
    const int to = atoi(argv[2]);
    char* line = NULL;
    size_t capacity = 0;
    ssize_t length;
    mpz_t value;
    mpz_init(value);
    while ((length = getline(&line, &capacity, stdin)) > 0) {
        if (line[length - 1] == '\n') line[--length] = '\0';
        if (mpz_set_str(value, line, from) != 0) {
            fprintf(stderr, "gmp_convert: not a number in base %d\n", from);
            return 1;
        }
        char* text = mpz_get_str(NULL, to <= 36 ? -to : to, value);
        size_t size = strlen(text);
        text[size] = '\n';
        fwrite(text, 1, size + 1, stdout);
        free(text);
    }
    mpz_clear(value);
    free(line);
    return ferror(stdout) ? 1 : 0;
}
