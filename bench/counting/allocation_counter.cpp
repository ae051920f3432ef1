// Heap allocation counter of the bench build `orvo_counting` (the door's own
// main and core, plus this file). It replaces malloc and its kin (operator
// new ends in malloc) and counts every call; the first poll() that may sleep,
// the door's first wait for a key at the main menu, ends the start-up. At the
// end it writes "startup <n> after <m> exceptions <k>" to the file that
// ORVO_ALLOC_REPORT names, where k counts the allocations made for thrown
// exception objects (the ProgramExit that ends every run), apart from m.
//
// Only plain system calls are used here: nothing in the counter allocates.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <new>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
int __poll(pollfd*, nfds_t, int);
}

namespace {

unsigned long allocations = 0;
unsigned long exceptionAllocations = 0;
bool inException = false;
unsigned long atStartupEnd = 0;
bool startupOver = false;

void count() {
    if (inException)
        ++exceptionAllocations;
    else
        ++allocations;
}

// Decimal digits of n at p; returns the length.
int putNumber(char* p, unsigned long n) {
    char digits[24];
    int k = 0;
    do {
        digits[k++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n);
    for (int i = 0; i < k; ++i) p[i] = digits[k - 1 - i];
    return k;
}

__attribute__((destructor)) void report() {
    const char* path = std::getenv("ORVO_ALLOC_REPORT");
    if (!path) return;
    const unsigned long startup = startupOver ? atStartupEnd : allocations;
    char line[120];
    int n = 0;
    for (const char* s = "startup "; *s; ++s) line[n++] = *s;
    n += putNumber(line + n, startup);
    for (const char* s = " after "; *s; ++s) line[n++] = *s;
    n += putNumber(line + n, allocations - startup);
    for (const char* s = " exceptions "; *s; ++s) line[n++] = *s;
    n += putNumber(line + n, exceptionAllocations);
    line[n++] = '\n';
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (::write(fd, line, static_cast<size_t>(n)) < 0) {
    }
    ::close(fd);
}

}  // namespace

extern "C" {

void* malloc(size_t n) {
    count();
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    count();
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    count();
    return __libc_realloc(p, n);
}
void* memalign(size_t alignment, size_t n) {
    count();
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
    count();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    count();
    void* p = __libc_memalign(alignment, n);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
void free(void* p) { __libc_free(p); }

// The runtime's exception allocator, called through: what it allocates is
// counted apart.
void* __cxa_allocate_exception(size_t n) noexcept {
    using Allocator = void* (*)(size_t);
    inException = true;
    static Allocator real = reinterpret_cast<Allocator>(dlsym(RTLD_NEXT, "__cxa_allocate_exception"));
    void* p = real(n);
    inException = false;
    return p;
}

int poll(pollfd* fds, nfds_t n, int timeout) {
    if (timeout != 0 && !startupOver) {
        startupOver = true;
        atStartupEnd = allocations;
    }
    return __poll(fds, n, timeout);
}

}  // extern "C"
