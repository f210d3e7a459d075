// m_alloc: the checked runtime-heap wrappers; a failure ends the program.
#include "m_alloc.h"

#include <cstdint>
#include <cstdlib>

#include "i_system.h"

// Wraps the C heap calls so that callers never see null; zero sizes are raised to 1 because a
// valid zero-size request may itself return null.
void *M_Alloc(size_t size) {
    void *p = malloc(size ? size : 1);
    if (!p) I_DieWithError("Could not malloc %ld bytes", (long)size);
    return p;
}

void *M_Calloc(size_t count, size_t size) {
    // Checked by division, since the product itself would wrap before it could be compared.
    if (size && count > SIZE_MAX / size) I_DieWithError("Could not calloc %ld bytes", (long)SIZE_MAX);
    void *p = calloc(count ? count : 1, size ? size : 1);
    if (!p) I_DieWithError("Could not calloc %ld bytes", (long)(count * size));
    return p;
}

void *M_Realloc(void *ptr, size_t size) {
    void *p = realloc(ptr, size ? size : 1);
    if (!p) I_DieWithError("Could not realloc %ld bytes", (long)size);
    return p;
}
