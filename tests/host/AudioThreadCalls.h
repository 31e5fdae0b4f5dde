/* What tests/host/AudioThreadCalls.c counts on a marked thread, and how a host marks it. */
#ifndef HUSHWELL_AUDIO_THREAD_CALLS_H
#define HUSHWELL_AUDIO_THREAD_CALLS_H

#ifdef __cplusplus
extern "C"
{
#endif

    enum AudioThreadCallKind
    {
        audio_thread_alloc,   /* malloc, calloc, realloc, posix_memalign, aligned_alloc, memalign */
        audio_thread_free,    /* free of a pointer that is not null */
        audio_thread_lock,    /* mutex lock and trylock, rwlocks, sem_wait, condition waits */
        audio_thread_syscall, /* read, write, open, sleeps, sched_yield, syscall() */
        audio_thread_call_kinds
    };

    void audio_thread_calls_begin (void);
    void audio_thread_calls_end (void);
    void audio_thread_calls_reset (void);
    unsigned long audio_thread_calls_count (enum AudioThreadCallKind kind);

#ifdef __cplusplus
}
#endif

#endif
