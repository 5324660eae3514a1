/* The line ends of a file, as wc -l counts them; -1 when it cannot be read. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

long count_lines(const char* path);

#ifdef __cplusplus
}
#endif
