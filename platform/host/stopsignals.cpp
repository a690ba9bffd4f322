#include "platform/host/stopsignals.h"

#include "platform/codecs/pngfile.h"

#include <csignal>

namespace host {
namespace {

// Set while a picture is being saved; a stop signal that arrives meanwhile waits in pendingStop
// until the picture is complete.
volatile sig_atomic_t writingPicture = 0;
volatile sig_atomic_t pendingStop = 0;
// In a real window a stop signal asks for a close (closeAsked); a second one ends the process.
volatile sig_atomic_t closeOnStop = 0;
volatile sig_atomic_t closeAsked = 0;

// Ends the process by the signal as if it had not been caught (the status says so).
void stopbysignal(int signal) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void onstopsignal(int signal) {
    if (closeOnStop && !closeAsked)
        closeAsked = signal;
    else if (writingPicture)
        pendingStop = signal;
    else
        stopbysignal(signal);
}

void catchstopsignals() {
    struct sigaction action {};
    action.sa_handler = onstopsignal;
    action.sa_flags = SA_RESTART; // the program's reads and waits go on after a deferred stop
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT})
        sigaction(signal, &action, nullptr);
    // A file size limit (ulimit -f) makes the write fail instead of killing without a word.
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace

void finishpicturesbeforestopping() {
    closeOnStop = 0;
    catchstopsignals();
}

void closeonstopsignal() {
    closeOnStop = 1;
    catchstopsignals();
}

bool stopsignalaskedclose() {
    if (!closeAsked) return false;
    closeOnStop = 0; // the close is on its way: the next signal ends the process
    closeAsked = 0;
    return true;
}

bool savepicture(const std::string& path, const Picture& picture, std::string& error) {
    writingPicture = 1;
    const bool ok =
        writepng(path, picture.xrgb, picture.width, picture.height, picture.pitchInPixels, error);
    writingPicture = 0;
    if (pendingStop) stopbysignal(pendingStop);
    return ok;
}

} // namespace host
