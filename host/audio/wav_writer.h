// host/audio/wav_writer.h — the speaker's sound of a run as a WAV file, streamed as the run
// goes, written beside the final name and renamed into place when complete.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/audio/speaker_renderer.h"
#include "platform/machine/speaker.h"
#include "util/host_file.h"

constexpr std::uint32_t wav_sample_rate = 48'000;

// 16-bit mono PCM at 48 kHz from machine time 0. Made before the run (so a path that cannot
// be written fails at once), fed each speaker change as it happens, finished at the end.
// The samples are rendered and written on a thread of the recording's own, never on the
// program's, so however long the silence before a change, the change costs the program next
// to nothing. Holds only the samples not yet written, whatever the length of the run.
class WavRecording {
public:
    WavRecording() = default;
    ~WavRecording();
    WavRecording(const WavRecording&) = delete;
    WavRecording& operator=(const WavRecording&) = delete;

    // False with "path: reason" when the file cannot be made.
    bool open(const std::string& path, std::string* error);
    // The program's thread: takes the change, never waits for the rendering thread.
    void add(const SpeakerEvent& e);
    // Renders up to end_clock, completes the header and puts the file in place; false with
    // "path: reason" when a write failed or the sound does not fit a WAV file.
    bool finish(std::uint64_t end_clock, std::string* error);
    // Removes what was written; the name keeps what it had.
    void abandon();

private:
    void work();
    void stop();
    void render(const SpeakerEvent* events, std::size_t n);
    void flush();

    SpeakerRenderer renderer_{wav_sample_rate};
    OutputFile out_;
    std::vector<std::int16_t> samples_;
    std::vector<unsigned char> bytes_;
    std::uint64_t data_bytes_ = 0;
    bool too_long_ = false;
    std::string write_error_;

    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<SpeakerEvent> queued_;  // for the rendering thread, under mutex_
    bool stopping_ = false;
    std::vector<SpeakerEvent> aside_;  // the program's thread: changes that found mutex_ taken
};

// Renders the events from machine time 0 to end_clock and writes them to path in one go.
// On failure returns false with a reason in *error (if given).
bool write_wav(const std::string& path, const std::vector<SpeakerEvent>& events,
               std::uint64_t end_clock, std::string* error);
