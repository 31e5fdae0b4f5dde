// Plays a sound file into JACK ports and records other ports meanwhile, sample for sample:
//   lv2_jack_file_loop IN.wav OUT.wav TO_PORT[,TO_PORT] FROM_PORT[,FROM_PORT] [SETTLE_MS]
// A player client feeds IN's channels to the TO ports, a recorder client takes the FROM ports; the
// recording starts in the cycle in which the file starts, so with a plug-in host between them OUT
// holds what the plug-in made of IN, frame for frame, as long as the host adds no latency. Runs
// against the server JACK_DEFAULT_SERVER names. Exit code 0 when OUT is written, 3 when it is written
// but the server reported an xrun meanwhile (a late cycle: the recording may then miss some of the
// plug-in's output), 1 on any other failure. The file starts SETTLE_MS (200 unless given) after the
// connections are made: a client that reacts to new connections (JUCE's JACK device restarts its
// callback from its message thread) needs that long to settle.
#include "../support/FloatSoundFile.h"

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::vector<std::string> splitPorts (const std::string& list)
{
    std::vector<std::string> names;
    size_t begin = 0;
    for (size_t comma; (comma = list.find (',', begin)) != std::string::npos; begin = comma + 1)
        names.push_back (list.substr (begin, comma - begin));
    names.push_back (list.substr (begin));
    return names;
}

/** The file and the recording, both interleaved; shared by the two clients' process callbacks. */
struct Loop
{
    int channels = 0;
    long frames = 0;
    std::vector<float> input, output;
    std::vector<jack_port_t*> playPorts, recordPorts;
    jack_client_t* player = nullptr;
    jack_client_t* recorder = nullptr;

    std::atomic<bool> armed{ false };
    std::atomic<bool> started{ false };
    std::atomic<jack_nframes_t> startTime{ 0 };
    long played = 0;                 // player's thread only
    std::atomic<long> recorded{ 0 }; // written by the recorder's thread
    std::atomic<int> xruns{ 0 };

    static int xrun (void* arg)
    {
        ++static_cast<Loop*> (arg)->xruns;
        return 0;
    }

    static int play (jack_nframes_t n, void* arg)
    {
        auto& self = *static_cast<Loop*> (arg);
        if (self.armed.load() && ! self.started.load())
        {
            self.startTime.store (jack_last_frame_time (self.player));
            self.started.store (true);
        }
        for (size_t c = 0; c < self.playPorts.size(); ++c)
        {
            auto* out = static_cast<float*> (jack_port_get_buffer (self.playPorts[c], n));
            for (jack_nframes_t i = 0; i < n; ++i)
            {
                const long frame = self.played + (long) i;
                out[i] = self.started.load() && frame < self.frames
                             ? self.input[(size_t) (frame * self.channels) + std::min (c, (size_t) self.channels - 1)]
                             : 0.0f;
            }
        }
        if (self.started.load())
            self.played += n;
        return 0;
    }

    static int record (jack_nframes_t n, void* arg)
    {
        auto& self = *static_cast<Loop*> (arg);
        if (! self.started.load() || jack_last_frame_time (self.recorder) < self.startTime.load())
            return 0;
        const long at = self.recorded.load();
        for (int c = 0; c < self.channels; ++c)
        {
            const auto* in = static_cast<const float*> (jack_port_get_buffer (self.recordPorts[(size_t) c], n));
            for (jack_nframes_t i = 0; i < n && at + (long) i < self.frames; ++i)
                self.output[(size_t) ((at + (long) i) * self.channels + c)] = in[i];
        }
        self.recorded.store (at + (long) n);
        return 0;
    }
};

int fail (const std::string& message)
{
    std::fprintf (stderr, "lv2_jack_file_loop: %s\n", message.c_str());
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 5 && argc != 6)
        return fail ("usage: lv2_jack_file_loop IN.wav OUT.wav TO_PORT[,TO_PORT] FROM_PORT[,FROM_PORT] [SETTLE_MS]");
    const int settleMs = argc == 6 ? std::atoi (argv[5]) : 200;
    if (settleMs <= 0)
        return fail (std::string ("'") + argv[5] + "' is not a number of milliseconds");
    const auto toPorts = splitPorts (argv[3]);
    const auto fromPorts = splitPorts (argv[4]);

    static Loop loop;
    SF_INFO info{};
    if (! tamo::test::readSound (argv[1], info, loop.input) || info.channels < 1
        || (size_t) info.channels != fromPorts.size())
        return fail (std::string ("cannot read ") + argv[1] + ", or its channels are not one per FROM port");
    loop.channels = info.channels;
    loop.frames = (long) info.frames;
    loop.output.assign (loop.input.size(), 0.0f);

    loop.player = jack_client_open ("hushwell-loop-play", JackNoStartServer, nullptr);
    loop.recorder = jack_client_open ("hushwell-loop-record", JackNoStartServer, nullptr);
    if (loop.player == nullptr || loop.recorder == nullptr)
        return fail ("no JACK server to join");
    if ((int) jack_get_sample_rate (loop.player) != info.samplerate)
        return fail ("the JACK server does not run at the file's sample rate");
    for (size_t c = 0; c < toPorts.size(); ++c)
        loop.playPorts.push_back (jack_port_register (loop.player, ("out_" + std::to_string (c + 1)).c_str(),
                                                      JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
    for (size_t c = 0; c < fromPorts.size(); ++c)
        loop.recordPorts.push_back (jack_port_register (loop.recorder, ("in_" + std::to_string (c + 1)).c_str(),
                                                        JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
    jack_set_process_callback (loop.player, Loop::play, &loop);
    jack_set_process_callback (loop.recorder, Loop::record, &loop);
    jack_set_xrun_callback (loop.recorder, Loop::xrun, &loop);
    if (jack_activate (loop.player) != 0 || jack_activate (loop.recorder) != 0)
        return fail ("the clients did not start");

    for (size_t c = 0; c < toPorts.size(); ++c)
        if (jack_connect (loop.player, jack_port_name (loop.playPorts[c]), toPorts[c].c_str()) != 0)
            return fail ("cannot connect to " + toPorts[c]);
    for (size_t c = 0; c < fromPorts.size(); ++c)
        if (jack_connect (loop.recorder, fromPorts[c].c_str(), jack_port_name (loop.recordPorts[c])) != 0)
            return fail ("cannot connect from " + fromPorts[c]);

    // A few cycles with everything connected, then the file.
    std::this_thread::sleep_for (std::chrono::milliseconds (settleMs));
    loop.xruns.store (0);
    loop.armed.store (true);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds (10 + loop.frames / info.samplerate * 3);
    while (loop.recorded.load() < loop.frames)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return fail ("the recording did not finish in time");
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    jack_client_close (loop.recorder);
    jack_client_close (loop.player);

    if (! tamo::test::writeFloatWav (argv[2], info.samplerate, info.channels, loop.output.data(), info.frames))
        return fail (std::string ("cannot write ") + argv[2]);
    if (loop.xruns.load() != 0)
    {
        std::fprintf (stderr, "lv2_jack_file_loop: %d xruns while recording\n", loop.xruns.load());
        return 3;
    }
    std::printf ("ok: %ld frames played and recorded\n", loop.frames);
    return 0;
}
