/*
 * Posts text records to one HTTP server through a single libcurl handle kept in the file-wide Open
 * record. Connecting creates the handle, initialising sets its options, and each send reuses them
 * until closing resets the record. Every step checks the state left by the earlier ones and
 * returns 0 when called out of order. Open has no lock, so calls must not overlap.
 */
#include "platform/results/results_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

namespace {

struct Connection {
  CURL* curl = nullptr;
  std::string address;
  int32_t attempts = 1;
  int32_t timeoutSeconds = 60;
  bool initialized = false;
  // Stays set once a record is accepted; a later failed send does not clear it, so closing still
  // reports 1.
  bool sent = false;
};

Connection Open;

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// An http:// or https:// address with at least one character of host and no
// blank or control character anywhere.
bool UsableAddress(const char* address) {
  if (!address) return false;
  const char* rest = nullptr;
  if (StartsWith(address, "http://"))
    rest = address + 7;
  else if (StartsWith(address, "https://"))
    rest = address + 8;
  else
    return false;
  if (!*rest || *rest == '/' || *rest == ':') return false;
  for (const char* p = address; *p; ++p)
    if (static_cast<unsigned char>(*p) <= ' ' || *p == 0x7F) return false;
  return true;
}

// Claims the whole block as consumed, because libcurl aborts a transfer when its write callback
// returns less than it was given.
size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

int ResultsConnect(const char* address) {
  if (Open.curl || !UsableAddress(address)) return 0;
  GlobalInit();
  Open = Connection{};
  Open.curl = curl_easy_init();
  if (!Open.curl) return 0;
  Open.address = address;
  return 1;
}

int ResultsInitialize(const int32_t* block, const int32_t* flag, int32_t attempts, int32_t timeoutSeconds) {
  if (!Open.curl || !block || !flag || *block != 1 || *flag != 1) return 0;
  if (attempts < 1 || attempts > 10 || timeoutSeconds < 1 || timeoutSeconds > 600) return 0;
  Open.attempts = attempts;
  Open.timeoutSeconds = timeoutSeconds;
  CURL* c = Open.curl;
  curl_easy_setopt(c, CURLOPT_URL, Open.address.c_str());
  // Only the two schemes, also after a redirection (none is followed).
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // Whole-second division: 60 seconds over 7 attempts gives 8 each. 2 over 5 gives 0, which
  // libcurl reads as no limit, hence the floor of 1.
  const long perAttempt = std::max<long>(1, timeoutSeconds / attempts);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, perAttempt);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, perAttempt);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Discard);
  // A server certificate is always checked on https.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  Open.initialized = true;
  return 1;
}

int ResultsSend(int32_t channel, const char* data, size_t length) {
  if (!Open.curl || !Open.initialized || channel != 0 || (!data && length)) return 0;
  CURL* c = Open.curl;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/plain");
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  // libcurl keeps this pointer without copying, so data must stay valid until the attempts end.
  // The explicit length below lets a record contain zero bytes.
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, data ? data : "");
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(length));
  bool accepted = false;
  for (int32_t attempt = 0; attempt < Open.attempts && !accepted; ++attempt) {
    // Only a failed transfer is retried; any completed response ends the loop, including a 3xx,
    // since redirections are not followed.
    if (curl_easy_perform(c) != CURLE_OK) continue;
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // A refusal by the server is an answer: it is not asked again.
    if (status < 200 || status >= 300) break;
    accepted = true;
  }
  // The handle still points at the list, so it is detached before the list is freed.
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(headers);
  if (accepted) Open.sent = true;
  return accepted ? 1 : 0;
}

int ResultsClose() {
  // Read before the reset below wipes it.
  const bool sent = Open.curl && Open.sent;
  if (Open.curl) curl_easy_cleanup(Open.curl);
  Open = Connection{};
  return sent ? 1 : 0;
}

int ResultsConnectionOpen() { return Open.curl ? 1 : 0; }
