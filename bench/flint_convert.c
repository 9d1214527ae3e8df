/* The benchmark's second peer for whole processes, built only where FLINT is found (never part of
 * Quorvan): reads numbers, one a line, from standard input and writes each converted from one
 * base to another by FLINT's fmpz_set_str and fmpz_get_str, the same text-to-text job as
 * quorvan-convert FROM TO on integers. FLINT_THREADS=N lets FLINT's products use N threads.
 *   flint_convert FROM TO < numbers */
#include <flint/flint.h>
#include <flint/fmpz.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: flint_convert FROM TO < numbers\n");
        return 2;
    }
    const int from = atoi(argv[1]);
    const int to = atoi(argv[2]);
    const char* threads = getenv("FLINT_THREADS");
    if (threads != NULL && atoi(threads) > 1) flint_set_num_threads(atoi(threads));
    char* line = NULL;
    size_t capacity = 0;
    ssize_t length;
    fmpz_t value;
    fmpz_init(value);
    while ((length = getline(&line, &capacity, stdin)) > 0) {
        if (line[length - 1] == '\n') line[--length] = '\0';
        if (fmpz_set_str(value, line, from) != 0) {
            fprintf(stderr, "flint_convert: not a number in base %d\n", from);
            return 1;
        }
        char* text = fmpz_get_str(NULL, to, value);
        size_t size = strlen(text);
        /* Letters as Quorvan writes them: capitals first (bases up to 36 come out in lower case).
         */
        if (to <= 36) {
            for (size_t i = 0; i < size; ++i) {
                if (text[i] >= 'a' && text[i] <= 'z') text[i] = (char)(text[i] - 'a' + 'A');
            }
        }
        fwrite(text, 1, size, stdout);
        fputc('\n', stdout);
        flint_free(text);
    }
    fmpz_clear(value);
    free(line);
    return ferror(stdout) ? 1 : 0;
}
