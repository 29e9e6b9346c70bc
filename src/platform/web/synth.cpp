// Music in a tab: no synthesiser runs in the browser, so the content build records each piece
// once (music/NAME.ogg beside music/NAME.MSD, rendered by the desktop's synthesiser to the end
// of its last event) and this plays the recording in its place.  The mixer still pulls the
// music frame by frame and hears of its end from synthRender, so starting, stopping,
// replacing, holding during a pause and looping keep the desktop's rules.
#include "platform/synth.h"

#include <dirent.h>
#include <emscripten.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/midi_check.h"
#include "platform/platform.h"

namespace platform {

namespace {

struct Piece {
    std::string midi;       // the piece as the game reads it, to know it again
    std::string recording;  // the path of its recording
};

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Every recording in `dir` whose piece lies beside it.
std::vector<Piece> findPieces(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) names.push_back(e->d_name);
        closedir(d);
    }
    std::vector<Piece> pieces;
    for (const std::string& name : names) {
        if (!endsWith(lower(name), ".ogg")) continue;
        const std::string stem = lower(name.substr(0, name.size() - 4));
        for (const std::string& other : names) {
            if (lower(other) != stem + ".msd") continue;
            Piece piece;
            if (readRegularFile(dir + "/" + other, size_t{16} << 20, piece.midi) != FileRead::ok)
                continue;
            piece.recording = dir + "/" + name;
            pieces.push_back(std::move(piece));
        }
    }
    return pieces;
}

// The page decodes a recording into the browser's audio buffers once (decoding is
// asynchronous there) and copies frames out of it on request.  A number names it.
// clang-format off
EM_JS(int, decodeRecording, (const char* path), {
    const audio = Module.plombiraAudio;
    if (!audio) return -1;
    const name = UTF8ToString(path);
    const store = Module.plombiraRecordings = Module.plombiraRecordings || {list: [], byName: {}};
    if (name in store.byName) return store.byName[name];
    const id = store.list.length;
    const entry = {buffer: null, failed: false, left: null, right: null};
    store.list.push(entry);
    store.byName[name] = id;
    let bytes;
    try {
        bytes = FS.readFile(name);
    } catch (e) {
        entry.failed = true;
        return id;
    }
    const copy = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length);
    audio.context.decodeAudioData(copy).then(function(buffer) {
        entry.buffer = buffer;
        entry.left = buffer.getChannelData(0);
        entry.right = buffer.numberOfChannels > 1 ? buffer.getChannelData(1) : entry.left;
    }).catch(function() {
        entry.failed = true;
    });
    return id;
});

// 1 decoded, 0 still decoding, -1 failed.
EM_JS(int, recordingState, (int id), {
    const entry = Module.plombiraRecordings.list[id];
    return entry.failed ? -1 : (entry.buffer ? 1 : 0);
});

EM_JS(int, recordingFrames, (int id), {
    return Module.plombiraRecordings.list[id].left.length;
});

// Adds frames [from, from + frames) to the mixer's 16-bit scale, as the desktop's synthesiser
// adds its output (see synth.cpp): samples kept well past full scale for the music bus's limiter.
EM_JS(void, addRecording, (int id, int from, int32_t* mix, int frames), {
    const entry = Module.plombiraRecordings.list[id];
    const ceiling = 16 * 32767;
    const channels = [entry.left, entry.right];
    let at = mix >> 2;
    for (let i = 0; i < frames; ++i) {
        for (let c = 0; c < 2; ++c) {
            let v = channels[c][from + i] * 32767;
            v = v > ceiling ? ceiling : (v < -ceiling ? -ceiling : v);
            HEAP32[at++] += Math.round(v);
        }
    }
});
// clang-format on

}  // namespace

struct Synth {
    std::vector<Piece> pieces;
    int playing = -1;     // the recording sounding, -1 none
    bool silent = false;  // a valid piece with nothing in it: silence that never ends
    int position = 0;     // frames of it played
    int length = 0;
    bool ended = false;
};

// The recordings stand in for the soundfont: the music folder of the data, when it has any.
std::string findSoundfont() {
    const std::string dir = resolveGamePath("music");
    return findPieces(dir).empty() ? "" : dir;
}

Synth* openSynth(const std::string& soundfontPath, int sampleRate) {
    if (sampleRate <= 0) return nullptr;
    std::vector<Piece> pieces = findPieces(soundfontPath);
    if (pieces.empty()) return nullptr;
    return new Synth{std::move(pieces)};
}

void closeSynth(Synth* synth) {
    delete synth;
}

int synthStart(Synth* synth, const std::string& midi) {
    if (!synth) return 0;
    synthStop(synth);
    long ticks = 0, messages = 0;
    if (const std::string fault = midiFault(midi, ticks, &messages); !fault.empty()) {
        logVerboseOnce("music: " + fault);
        return 0;
    }
    if (messages == 0) {
        synth->silent = true;
        return 1;
    }
    auto piece = std::find_if(synth->pieces.begin(), synth->pieces.end(),
                              [&](const Piece& p) { return p.midi == midi; });
    if (piece == synth->pieces.end()) {
        logVerboseOnce("music: a piece without a recording in the data is not played");
        return 0;
    }
    const int id = decodeRecording(piece->recording.c_str());
    if (id < 0) return 0;
    // Decoding takes the browser a moment the first time; the game waits for it as a desktop
    // waits for a soundfont to load.
    int state;
    while ((state = recordingState(id)) == 0) emscripten_sleep(5);
    if (state < 0) {
        logOnce("cannot decode the music recording " + piece->recording);
        return 0;
    }
    synth->playing = id;
    synth->length = recordingFrames(id);
    return 1;
}

void synthStop(Synth* synth) {
    if (!synth) return;
    synth->playing = -1;
    synth->silent = false;
    synth->position = synth->length = 0;
    synth->ended = false;
}

int synthRender(Synth* synth, int32_t* mix, int frames) {
    if (!synth || synth->playing < 0 || synth->ended) return 0;
    const int n = std::min(frames, synth->length - synth->position);
    if (n > 0) addRecording(synth->playing, synth->position, mix, n);
    synth->position += n;
    if (synth->position < synth->length) return 0;
    synth->ended = true;
    return 1;
}

}  // namespace platform
