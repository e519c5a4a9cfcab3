/*
 * Keeps the test instruments in one process-wide state: faults to inject, a journal of events and
 * a live count per kind of object. Platform code asks injectedFault whether a call is to fail, and
 * RefCounted reports creation and destruction, while the functions in platform::testing set up the
 * faults and read the results. The journal records nothing until startJournal; live counts are
 * kept regardless.
 */
#include "platform/core/instruments.h"

#include <map>
#include <sstream>
#include <vector>

#include "platform/core/object.h"
#include "platform/testing/core.h"

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace {

struct Fault {
  std::string operation;
  int remaining;  // calls to let through before failing; -1 = fail every call
  HRESULT result;
};

struct Instruments {
  std::vector<Fault> faults;
  bool journalOn = false;
  std::vector<std::string> journal;
  std::map<std::string, int, std::less<>> live;
};

Instruments& instruments() {
  static Instruments* state = new Instruments;  // outlives static destructors of objects
  return *state;
}

}  // namespace

namespace core {

// The first entry for the operation that is due answers the call; matching entries before it are
// counted down, later ones are not. Faults set together for the 1st and 2nd call therefore strike
// calls 1 and 3.
HRESULT injectedFault(std::string_view operation) {
  Instruments& in = instruments();
  if (in.faults.empty()) return S_OK;
  for (auto it = in.faults.begin(); it != in.faults.end(); ++it) {
    if (it->operation != operation) continue;
    if (it->remaining < 0) return it->result;
    if (it->remaining == 0) {
      HRESULT result = it->result;
      in.faults.erase(it);
      return result;
    }
    --it->remaining;
  }
  return S_OK;
}

bool journalOn() { return instruments().journalOn; }

void journalEntry(std::string_view entry) {
  Instruments& in = instruments();
  if (in.journalOn) in.journal.emplace_back(entry);
}

void countLive(std::string_view kind, int delta) {
  Instruments& in = instruments();
  auto it = in.live.find(kind);
  if (it == in.live.end()) it = in.live.emplace(std::string(kind), 0).first;
  it->second += delta;
}

namespace {
std::string journalName(const char* verb, const char* kind, const char* detail) {
  std::string name = std::string(verb) + kind;
  if (detail) name += std::string("(") + detail + ")";
  return name;
}
}  // namespace

RefCounted::RefCounted(const char* kind) : RefCounted(kind, nullptr) {}

RefCounted::RefCounted(const char* kind, const char* detail) : kind_(kind), detail_(detail) {
  countLive(kind_, +1);
  journalLazy([&] { return journalName("Create ", kind_, detail_); });
}

RefCounted::~RefCounted() {
  countLive(kind_, -1);
  journalLazy([&] { return journalName("Destroy ", kind_, detail_); });
}

// The count is copied first because refs_ is gone once the object has deleted itself.
ULONG RefCounted::release() {
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

// The added reference belongs to the caller, who must release it; with a null slot none is taken.
HRESULT answerInterface(IUnknown* self, void** object) {
  if (!object) return E_POINTER;
  self->AddRef();
  *object = self;
  return S_OK;
}

HRESULT refuseInterface(void** object) {
  if (object) *object = nullptr;
  return E_NOINTERFACE;
}

}  // namespace core

namespace platform::testing {

// An nth of 3 is stored as 2 calls to let through; 0 or less means the next call. The entry is
// removed once it fires.
void failCall(std::string_view operation, int nth, HRESULT result) {
  instruments().faults.push_back({std::string(operation), nth > 0 ? nth - 1 : 0, result});
}

void failEveryCall(std::string_view operation, HRESULT result) {
  instruments().faults.push_back({std::string(operation), -1, result});
}

void clearFaults() { instruments().faults.clear(); }

void startJournal() { instruments().journalOn = true; }
void stopJournal() { instruments().journalOn = false; }
void clearJournal() { instruments().journal.clear(); }
std::vector<std::string> journal() { return instruments().journal; }

int liveObjects(std::string_view kind) {
  auto& live = instruments().live;
  auto it = live.find(kind);
  return it == live.end() ? 0 : it->second;
}

int liveObjectsTotal() {
  int total = 0;
  for (auto& [kind, count] : instruments().live) total += count;
  return total;
}

// Kinds whose count is back at zero are left out, so with nothing alive the text is empty.
std::string liveObjectsReport() {
  std::ostringstream out;
  for (auto& [kind, count] : instruments().live)
    if (count) out << kind << '=' << count << '\n';
  return out.str();
}

// Live counts stay as they are: objects still alive will count themselves down when destroyed.
void resetInstruments() {
  clearFaults();
  stopJournal();
  clearJournal();
}

}  // namespace platform::testing
