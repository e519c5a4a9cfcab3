// Termination requests (SIGTERM, SIGINT): the handler only counts them; the event loop
// turns the first into an event and ends the process at the second.
#include <SDL.h>

#include <csignal>

#include "platform/host/host.h"

namespace host {
namespace {

volatile std::sig_atomic_t requests = 0;
volatile std::sig_atomic_t lastSignal = 0;
int reported = 0;

void countRequest(int signal) {
  lastSignal = signal;
  requests = requests + 1;
}

}  // namespace

void catchTerminationRequests() {
  // SDL would turn them into a quit event of its own.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  struct sigaction action {};
  action.sa_handler = countRequest;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

bool takeTerminationRequest() {
  int now = requests;
  if (now == reported) return false;
  if (now > 1) {
    // Asked twice: no more waiting for windows to close. The display gets its mode back
    // first, then the signal ends the process as it would have without us.
    SDL_Quit();
    std::signal(lastSignal, SIG_DFL);
    std::raise(lastSignal);
  }
  reported = now;
  return true;
}

}  // namespace host
