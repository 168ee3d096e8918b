#include "client/net/http.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace http {

// ---- the share handle: DNS cache and TLS sessions ---------------------------
//
// Connections are not shared between threads (libcurl does not support that);
// each thread keeps its own connection cache in its own multi handle instead.

struct Session::Shared {
  CURLSH *handle = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

  Shared() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    handle = curl_share_init();
    if (!handle)
      return;
    curl_share_setopt(handle, CURLSHOPT_LOCKFUNC, &Shared::lock);
    curl_share_setopt(handle, CURLSHOPT_UNLOCKFUNC, &Shared::unlock);
    curl_share_setopt(handle, CURLSHOPT_USERDATA, this);
    curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }
  ~Shared() {
    if (handle)
      curl_share_cleanup(handle);
  }

  static void lock(CURL *, curl_lock_data data, curl_lock_access, void *self) {
    static_cast<Shared *>(self)->locks[static_cast<size_t>(data)].lock();
  }
  static void unlock(CURL *, curl_lock_data data, void *self) {
    static_cast<Shared *>(self)->locks[static_cast<size_t>(data)].unlock();
  }
};

namespace {

using Clock = std::chrono::steady_clock;

struct EasyDeleter {
  void operator()(CURL *h) const { curl_easy_cleanup(h); }
};
struct SlistDeleter {
  void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// The calling thread's multi handle. It holds the thread's connection cache,
// so it keeps the share those connections came from alive and is made anew
// when another session is used.
struct ThreadTransfers {
  std::shared_ptr<Session::Shared> shared;
  CURLM *multi = nullptr;

  ~ThreadTransfers() { reset(); }
  void reset() {
    if (multi)
      curl_multi_cleanup(multi);
    multi = nullptr;
    shared.reset();
  }
  CURLM *forShare(const std::shared_ptr<Session::Shared> &s) {
    if (shared != s) {
      reset();
      multi = curl_multi_init();
      shared = s;
    }
    return multi;
  }
};

thread_local ThreadTransfers threadTransfers;

// What one transfer collects on its way.
struct Transfer {
  std::string body;
  std::vector<Header> headers;
  std::size_t headerBytes = 0;
  bool tooLarge = false; // the answer passed kMaxReplyBytes: the transfer is ended
  Clock::time_point lastActivity = Clock::now();
  curl_off_t lastUp = 0, lastDown = 0;
};

// Counts `n` more bytes of the answer; false (end the transfer) past the cap.
bool fits(Transfer &t, size_t n) {
  if (n > kMaxReplyBytes - std::min(kMaxReplyBytes, t.body.size() + t.headerBytes))
    t.tooLarge = true;
  return !t.tooLarge;
}

size_t onBody(char *data, size_t size, size_t count, void *user) {
  auto *t = static_cast<Transfer *>(user);
  if (!fits(*t, size * count))
    return 0;
  t->body.append(data, size * count);
  t->lastActivity = Clock::now();
  return size * count;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

size_t onHeader(char *data, size_t size, size_t count, void *user) {
  auto *t = static_cast<Transfer *>(user);
  t->lastActivity = Clock::now();
  if (!fits(*t, size * count))
    return 0;
  t->headerBytes += size * count;
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    t->headers.clear(); // a new response (after 100 Continue, for one)
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    t->headers.push_back(
        {std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1)))});
  }
  return size * count;
}

int onProgress(void *user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
  auto *t = static_cast<Transfer *>(user);
  if (down != t->lastDown || up != t->lastUp) {
    t->lastDown = down;
    t->lastUp = up;
    t->lastActivity = Clock::now();
  }
  return 0;
}

TransportError failure(ErrorKind kind, std::string description) {
  return {kind, std::move(description)};
}

// libcurl's own message for `code`, unless it could hold the URL's query.
std::string detail(CURLcode code, const char *errorBuffer, std::string_view url) {
  std::string text = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
  while (!text.empty() && (text.back() == '\n' || text.back() == '.'))
    text.pop_back();
  auto q = url.find('?');
  if (q != std::string_view::npos) {
    std::string_view query = url.substr(q + 1);
    if (!query.empty() && text.find(query) != std::string::npos)
      return curl_easy_strerror(code);
  }
  return text;
}

TransportError classify(CURLcode code, const char *errorBuffer, std::string_view url) {
  switch (code) {
  case CURLE_OPERATION_TIMEDOUT:
    return failure(ErrorKind::TimedOut, "The request timed out.");
  case CURLE_COULDNT_CONNECT:
    return failure(ErrorKind::CannotConnect, "Could not connect to the server.");
  case CURLE_COULDNT_RESOLVE_HOST:
  case CURLE_COULDNT_RESOLVE_PROXY:
    return failure(ErrorKind::HostNotFound,
                   "A server with the specified hostname could not be found.");
  case CURLE_GOT_NOTHING:
  case CURLE_RECV_ERROR:
  case CURLE_SEND_ERROR:
  case CURLE_PARTIAL_FILE:
    return failure(ErrorKind::ConnectionLost, "The network connection was lost.");
  case CURLE_SSL_CONNECT_ERROR:
  case CURLE_PEER_FAILED_VERIFICATION:
  case CURLE_SSL_CERTPROBLEM:
  case CURLE_SSL_CIPHER:
  case CURLE_SSL_CACERT_BADFILE:
  case CURLE_SSL_ISSUER_ERROR:
  case CURLE_SSL_INVALIDCERTSTATUS:
  case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
  case CURLE_SSL_CRL_BADFILE:
  case CURLE_SSL_ENGINE_NOTFOUND:
  case CURLE_SSL_ENGINE_SETFAILED:
  case CURLE_SSL_ENGINE_INITFAILED:
  case CURLE_USE_SSL_FAILED:
    return failure(ErrorKind::TLS,
                   "A TLS error occurred and a secure connection to the server cannot be made: " +
                       detail(code, errorBuffer, url));
  case CURLE_ABORTED_BY_CALLBACK:
    return failure(ErrorKind::Cancelled, "The request was cancelled.");
  case CURLE_WEIRD_SERVER_REPLY:
  case CURLE_UNSUPPORTED_PROTOCOL: // an HTTP/0.9 answer: bytes without a status line
    return failure(ErrorKind::Other, "The server's reply is not HTTP.");
  default:
    return failure(ErrorKind::Other, detail(code, errorBuffer, url) + ".");
  }
}

// Header names compare without regard to ASCII case.
bool sameHeaderName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

bool safeHeaderText(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

} // namespace

// ---- Cancellation ------------------------------------------------------------

void Cancellation::cancel() {
  std::lock_guard guard(mutex_);
  cancelled_ = true;
  for (void *multi : waiting_)
    curl_multi_wakeup(static_cast<CURLM *>(multi));
}

void Cancellation::attach(void *multi) {
  std::lock_guard guard(mutex_);
  waiting_.push_back(multi);
}

void Cancellation::detach(void *multi) {
  std::lock_guard guard(mutex_);
  waiting_.erase(std::find(waiting_.begin(), waiting_.end(), multi));
}

bool Cancellation::isCancelled() const {
  std::lock_guard guard(mutex_);
  return cancelled_;
}

// ---- Reply -------------------------------------------------------------------

std::optional<std::string> Reply::header(std::string_view name) const {
  for (const auto &h : headers)
    if (sameHeaderName(h.name, name))
      return h.value;
  return std::nullopt;
}

// ---- Session -----------------------------------------------------------------

Session::Session() : shared_(std::make_shared<Shared>()) {}
Session::~Session() = default;

Reply Session::send(const Request &request) {
  Reply reply;
  auto fail = [&](TransportError e) {
    reply.error = std::move(e);
    return reply;
  };
  Cancellation *cancellation = request.cancellation.get();
  if (cancellation && cancellation->isCancelled())
    return fail(failure(ErrorKind::Cancelled, "The request was cancelled."));

  Slist headerList;
  auto append = [&](const std::string &line) {
    curl_slist *next = curl_slist_append(headerList.get(), line.c_str());
    if (!next)
      return false;
    headerList.release(); // `next` is the same list, one longer
    headerList.reset(next);
    return true;
  };
  bool hasContentType = false;
  for (const auto &h : request.headers) {
    if (h.name.empty() || !safeHeaderText(h.name) || !safeHeaderText(h.value))
      return fail(failure(ErrorKind::Other, "A request header holds a line break."));
    hasContentType = hasContentType || sameHeaderName(h.name, "Content-Type");
    // "Name;" is libcurl's form of a header with an empty value ("Name:" would remove it).
    if (!append(h.value.empty() ? h.name + ";" : h.name + ": " + h.value))
      return fail(failure(ErrorKind::Other, "Out of memory."));
  }
  // No "Expect: 100-continue" wait before a body, and no Content-Type of libcurl's own.
  if (!append("Expect:") || (!hasContentType && !append("Content-Type:")))
    return fail(failure(ErrorKind::Other, "Out of memory."));

  CURLM *multi = threadTransfers.forShare(shared_);
  Easy easy(curl_easy_init());
  if (!multi || !easy || !shared_->handle)
    return fail(failure(ErrorKind::Other, "The HTTP client could not be set up."));
  CURL *h = easy.get();

  Transfer transfer;
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  const long timeoutMs = static_cast<long>(std::max<std::int64_t>(1, request.timeout.count()));

  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_SHARE, shared_->handle);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, ""); // every encoding curl can decode
  // A declared length past the cap is refused before any of the body comes.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxReplyBytes));
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (const char *file = std::getenv("SSL_CERT_FILE"); file && *file)
    curl_easy_setopt(h, CURLOPT_CAINFO, file);
  if (const char *dir = std::getenv("SSL_CERT_DIR"); dir && *dir)
    curl_easy_setopt(h, CURLOPT_CAPATH, dir);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &onHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &onProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

  if (request.method == "GET") {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  // Methods other than GET and HEAD always carry a body, empty when none is
  // given, so the server sees "Content-Length: 0"; the type is only the caller's.
  static const char kEmpty[] = "";
  if (request.body || (request.method != "GET" && request.method != "HEAD")) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body ? request.body->size() : 0));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body ? request.body->data() : kEmpty);
  }

  if (curl_multi_add_handle(multi, h) != CURLM_OK)
    return fail(failure(ErrorKind::Other, "The HTTP client could not be set up."));

  bool cancelled = false, idle = false;
  CURLMcode multiError = CURLM_OK;
  {
    // While the transfer runs, a cancel from another thread wakes its poll.
    struct Attached {
      Cancellation *c;
      CURLM *multi;
      Attached(Cancellation *c, CURLM *multi) : c(c), multi(multi) {
        if (c)
          c->attach(multi);
      }
      ~Attached() {
        if (c)
          c->detach(multi);
      }
    } attached(cancellation, multi);
    int running = 1;
    while (true) {
      multiError = curl_multi_perform(multi, &running);
      if (multiError != CURLM_OK || running == 0)
        break;
      if (cancellation && cancellation->isCancelled()) {
        cancelled = true;
        break;
      }
      auto quiet = Clock::now() - transfer.lastActivity;
      if (quiet >= request.timeout) {
        idle = true;
        break;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(request.timeout - quiet);
      int waitMs = static_cast<int>(std::clamp<std::int64_t>(left.count() + 1, 1, 1000));
      multiError = curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
      if (multiError != CURLM_OK)
        break;
    }
  }

  CURLcode result = CURLE_OK;
  bool finished = false;
  int queued = 0;
  while (CURLMsg *msg = curl_multi_info_read(multi, &queued)) {
    if (msg->msg == CURLMSG_DONE && msg->easy_handle == h) {
      result = msg->data.result;
      finished = true;
    }
  }
  curl_multi_remove_handle(multi, h);

  if (cancelled)
    return fail(failure(ErrorKind::Cancelled, "The request was cancelled."));
  if (idle)
    return fail(failure(ErrorKind::TimedOut, "The request timed out."));
  if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
    return fail(failure(ErrorKind::Other, std::string(kTooLargeDescription)));
  if (multiError != CURLM_OK || !finished)
    return fail(failure(ErrorKind::Other, curl_multi_strerror(multiError)));
  if (result != CURLE_OK)
    return fail(classify(result, errorBuffer, request.url));

  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  reply.status = status;
  reply.body = std::move(transfer.body);
  reply.headers = std::move(transfer.headers);
  return reply;
}

Locked<std::shared_ptr<Session>> &sharedSession() {
  static Locked<std::shared_ptr<Session>> session(std::make_shared<Session>());
  return session;
}

Reply send(const Request &request) {
  std::shared_ptr<Session> session;
  {
    auto &box = sharedSession();
    std::lock_guard guard(box.lock);
    session = box.value;
  }
  return session->send(request);
}

} // namespace http
