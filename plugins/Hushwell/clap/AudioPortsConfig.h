#pragma once
// The audio-ports-config extension, which the CLAP 1.1.1 headers of dpf-source leave out: its few
// structures declared here from the CLAP specification (ext/audio-ports-config.h, stable since 1.0).
#include <clap/plugin.h>
#include <clap/string-sizes.h>

#include <cstdint>

extern "C"
{
    static constexpr char hushwellClapExtAudioPortsConfig[] = "clap.audio-ports-config";

    typedef struct clap_audio_ports_config
    {
        clap_id id;
        char name[CLAP_NAME_SIZE];
        uint32_t input_port_count;
        uint32_t output_port_count;
        bool has_main_input;
        uint32_t main_input_channel_count;
        const char* main_input_port_type;
        bool has_main_output;
        uint32_t main_output_channel_count;
        const char* main_output_port_type;
    } clap_audio_ports_config_t;

    typedef struct clap_plugin_audio_ports_config
    {
        uint32_t (CLAP_ABI* count) (const clap_plugin_t* plugin);
        bool (CLAP_ABI* get) (const clap_plugin_t* plugin, uint32_t index, clap_audio_ports_config_t* config);
        bool (CLAP_ABI* select) (const clap_plugin_t* plugin, clap_id config_id);
    } clap_plugin_audio_ports_config_t;
}
