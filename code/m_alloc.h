// m_alloc: the checked runtime-heap wrappers; a failure ends the program.
#pragma once
#include <cstddef>

void *M_Alloc(size_t size);
void *M_Calloc(size_t count, size_t size);
void *M_Realloc(void *ptr, size_t size);
