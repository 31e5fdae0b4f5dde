/* An LD_PRELOAD library that counts the calls a real-time thread must not make: allocation, locks,
   blocking waits and system calls. Only calls made on a thread while it is marked are counted; the
   host marks its audio thread around each call into the plug-in (audio_thread_calls_begin/end,
   found with dlsym) and reads the counts at the end.

   The allocator is reached through glibc's __libc_* entry points, so counting needs no dlsym while
   the first allocation is under way; everything else through dlsym (RTLD_NEXT), looked up once. */
#define _GNU_SOURCE
#include "AudioThreadCalls.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stddef.h>
#include <time.h>
#include <unistd.h>

/* glibc's public headers do not declare these entry points, so their prototypes are given here. */
extern void* __libc_malloc (size_t);
extern void* __libc_calloc (size_t, size_t);
extern void* __libc_realloc (void*, size_t);
extern void __libc_free (void*);
extern void* __libc_memalign (size_t, size_t);

/* Thread-local, so marking one thread leaves the others uncounted. With the initial-exec model the
   variable sits at a fixed offset from the thread pointer; a dynamic model may allocate on a
   thread's first access, which would lead back into malloc below. */
static __thread int marked __attribute__ ((tls_model ("initial-exec")));
/* Shared by all marked threads and zero from the start; the enum's last value serves as the number
   of kinds. */
static _Atomic unsigned long counts[audio_thread_call_kinds];

static void count (enum AudioThreadCallKind kind)
{
    if (! marked)
        return;
    /* Relaxed order is enough, since a count is a plain total and orders no other data. */
    atomic_fetch_add_explicit (&counts[kind], 1, memory_order_relaxed);
}

/* Defines a static pointer inside the wrapper that uses it and fills it on the first call. dlsym
   may itself allocate or lock and so enter the wrappers in this library; the mark is taken off
   meanwhile and put back afterwards, so that the look-up is not charged to the plug-in. */
#define NEXT(name)                                                   \
    static __typeof__ (name)* next_##name;                           \
    if (next_##name == NULL)                                         \
    {                                                                \
        const int wasMarked = marked;                                \
        marked = 0;                                                  \
        next_##name = (__typeof__ (name)*) dlsym (RTLD_NEXT, #name); \
        marked = wasMarked;                                          \
    }

/* A flag and not a depth: after two begins a single end already stops the counting. */
void audio_thread_calls_begin (void) { marked = 1; }
void audio_thread_calls_end (void) { marked = 0; }

unsigned long audio_thread_calls_count (enum AudioThreadCallKind kind)
{
    /* The enum's end marker, or a larger value, gives 0 instead of a read past the array. */
    return kind < audio_thread_call_kinds ? atomic_load (&counts[kind]) : 0;
}

void audio_thread_calls_reset (void)
{
    /* Clears the kinds one after another and leaves the marks alone, so a thread still marked goes
       on counting meanwhile. */
    for (int i = 0; i < audio_thread_call_kinds; ++i)
        atomic_store (&counts[i], 0);
}

/* ---- allocation */
void* malloc (size_t size)
{
    count (audio_thread_alloc);
    return __libc_malloc (size);
}

void* calloc (size_t n, size_t size)
{
    count (audio_thread_alloc);
    return __libc_calloc (n, size);
}

void* realloc (void* pointer, size_t size)
{
    /* Counted as an allocation whatever the pointer and size are, even if the block shrinks or
       stays in place. */
    count (audio_thread_alloc);
    return __libc_realloc (pointer, size);
}

void free (void* pointer)
{
    /* Freeing null does nothing by the C standard, so it is not held against the thread. */
    if (pointer != NULL)
        count (audio_thread_free);
    __libc_free (pointer);
}

/* Reports failure through the return value and leaves *result untouched in that case, as callers
   of posix_memalign expect. */
int posix_memalign (void** result, size_t alignment, size_t size)
{
    count (audio_thread_alloc);
    void* pointer = __libc_memalign (alignment, size);
    if (pointer == NULL)
        return 12; /* ENOMEM */
    *result = pointer;
    return 0;
}

void* aligned_alloc (size_t alignment, size_t size)
{
    count (audio_thread_alloc);
    return __libc_memalign (alignment, size);
}

void* memalign (size_t alignment, size_t size)
{
    count (audio_thread_alloc);
    return __libc_memalign (alignment, size);
}

/* ---- locks and waits */
int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    /* The look-up stands before the count and runs unmarked, so a first call still counts as one
       lock. */
    NEXT (pthread_mutex_lock)
    count (audio_thread_lock);
    return next_pthread_mutex_lock (mutex);
}

int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    /* Counted before the outcome is known, so a try that fails to get the mutex counts too. */
    NEXT (pthread_mutex_trylock)
    count (audio_thread_lock);
    return next_pthread_mutex_trylock (mutex);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* lock)
{
    NEXT (pthread_rwlock_rdlock)
    count (audio_thread_lock);
    return next_pthread_rwlock_rdlock (lock);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* lock)
{
    NEXT (pthread_rwlock_wrlock)
    count (audio_thread_lock);
    return next_pthread_rwlock_wrlock (lock);
}

int pthread_rwlock_tryrdlock (pthread_rwlock_t* lock)
{
    NEXT (pthread_rwlock_tryrdlock)
    count (audio_thread_lock);
    return next_pthread_rwlock_tryrdlock (lock);
}

int pthread_rwlock_trywrlock (pthread_rwlock_t* lock)
{
    NEXT (pthread_rwlock_trywrlock)
    count (audio_thread_lock);
    return next_pthread_rwlock_trywrlock (lock);
}

int sem_wait (sem_t* semaphore)
{
    /* Waits share the lock counter, because they can block the thread in the same way. */
    NEXT (sem_wait)
    count (audio_thread_lock);
    return next_sem_wait (semaphore);
}

int sem_timedwait (sem_t* semaphore, const struct timespec* until)
{
    NEXT (sem_timedwait)
    count (audio_thread_lock);
    return next_sem_timedwait (semaphore, until);
}

int pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    NEXT (pthread_cond_wait)
    count (audio_thread_lock);
    return next_pthread_cond_wait (condition, mutex);
}

/* ---- system calls */
ssize_t read (int fd, void* buffer, size_t size)
{
    NEXT (read)
    count (audio_thread_syscall);
    return next_read (fd, buffer, size);
}

ssize_t write (int fd, const void* buffer, size_t size)
{
    NEXT (write)
    count (audio_thread_syscall);
    return next_write (fd, buffer, size);
}

int open (const char* path, int flags, ...)
{
    NEXT (open)
    va_list args;
    /* Callers pass the mode argument when the flags may create a file, so it is fetched under that
       condition and is 0 otherwise. */
    va_start (args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg (args, mode_t) : 0;
    va_end (args);
    count (audio_thread_syscall);
    /* Passes a mode in either case; it has no effect on an open that creates nothing. */
    return next_open (path, flags, mode);
}

int open64 (const char* path, int flags, ...)
{
    NEXT (open64)
    va_list args;
    va_start (args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg (args, mode_t) : 0;
    va_end (args);
    count (audio_thread_syscall);
    return next_open64 (path, flags, mode);
}

int openat (int directory, const char* path, int flags, ...)
{
    NEXT (openat)
    va_list args;
    va_start (args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg (args, mode_t) : 0;
    va_end (args);
    count (audio_thread_syscall);
    return next_openat (directory, path, flags, mode);
}

int nanosleep (const struct timespec* duration, struct timespec* left)
{
    NEXT (nanosleep)
    count (audio_thread_syscall);
    return next_nanosleep (duration, left);
}

int clock_nanosleep (clockid_t clock, int flags, const struct timespec* duration, struct timespec* left)
{
    NEXT (clock_nanosleep)
    count (audio_thread_syscall);
    return next_clock_nanosleep (clock, flags, duration, left);
}

int usleep (useconds_t microseconds)
{
    NEXT (usleep)
    count (audio_thread_syscall);
    return next_usleep (microseconds);
}

int sched_yield (void)
{
    NEXT (sched_yield)
    count (audio_thread_syscall);
    return next_sched_yield();
}

long syscall (long number, ...)
{
    NEXT (syscall)
    va_list args;
    va_start (args, number);
    /* How many arguments follow depends on the call number, which is not examined here. Linux
       system calls take at most six, so six are read and handed on, and the kernel ignores those
       that a call does not use. */
    long a[6];
    for (int i = 0; i < 6; ++i)
        a[i] = va_arg (args, long);
    va_end (args);
    count (audio_thread_syscall);
    return next_syscall (number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
