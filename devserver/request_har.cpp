/*
 * Converts the JSON array of logged requests into an HTTP Archive document, one entry per request.
 * Fields are read through Get, which supplies a fallback, so an incomplete record still becomes an
 * entry. Values are sorted into query string or form parameters by method, and what the format has
 * no place for goes into a custom block.
 */
#include "devserver/request_har.h"

#include <string>

#include "core/protocol/iso_time.h"

namespace lumora::devserver {
namespace {

// Gives fallback when the key is absent, null or of a type that does not convert, so one odd field
// cannot abort the whole export.
template <class T>
T Get(const Json& j, const char* key, T fallback) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return fallback;
  try {
    return it->get<T>();
  } catch (const Json::exception&) {
    return fallback;
  }
}

}  // namespace

Json RequestsAsHar(const Json& requests) {
  Json entries = Json::array();
  if (!requests.is_array()) return Json{{"log", {{"version", "1.2"}, {"entries", entries}}}};
  for (const Json& r : requests) {
    const std::string opCode = Get<std::string>(r, "op_code", "");
    const std::string method = Get<std::string>(r, "method", "GET");
    // ParseBackendRequest reads op_code from the URL for every method, so it is listed in the
    // query string even for a POST.
    Json query = Json::array({{{"name", "op_code"}, {"value", opCode}}});
    Json params = Json::array();
    if (auto data = r.find("data"); data != r.end() && data->is_object()) {
      for (auto& [k, v] : data->items()) {
        // The record does not say whether a value came by URL or by body, so the method decides: a
        // GET puts it in the query, anything else in params. Values that are not strings are
        // written as JSON text.
        Json p = {{"name", "data[" + k + "]"}, {"value", v.is_string() ? v.get<std::string>() : v.dump()}};
        (method == "GET" ? query : params).push_back(std::move(p));
      }
    }
    // Uploads join params, which reach the document only through postData, and so only for a POST.
    if (auto files = r.find("files"); files != r.end() && files->is_array())
      for (const Json& f : *files)
        params.push_back({{"name", Get<std::string>(f, "field", "")},
                          {"fileName", Get<std::string>(f, "file_name", "")},
                          {"contentType", Get<std::string>(f, "content_type", "")}});
    Json request = {{"method", method},          {"url", Get<std::string>(r, "url", "")},
                    {"httpVersion", "HTTP/1.1"}, {"cookies", Json::array()},
                    {"headers", Json::array()},  {"queryString", std::move(query)},
                    {"headersSize", -1},         {"bodySize", -1}};
    if (method == "POST")
      request["postData"] = {
          {"mimeType", Get<std::string>(r, "content_type", "application/x-www-form-urlencoded")},
          {"params", std::move(params)}};
    const int64_t status = Get<int64_t>(r, "status", 0);
    // -1 marks an unknown size in this format. bodySize keeps it, while the content size below is
    // raised to 0.
    const int64_t size = Get<int64_t>(r, "reply_size", -1);
    // The whole duration is also given as the wait phase, with send and receive at 0, so the
    // phases add up to the total.
    const double time = Get<double>(r, "time_ms", 0);
    Json custom = {{"seq", Get<int64_t>(r, "seq", 0)},
                   {"op", Get<std::string>(r, "op", "")},
                   {"role", Get<std::string>(r, "role", "")},
                   {"outcome", Get<std::string>(r, "outcome", "")}};
    if (auto code = ParseInt64(opCode)) custom["opCode"] = *code;
    // r is const, and reading a missing key with [] on a const object is not allowed, hence the
    // test first.
    if (r.contains("fault")) custom["fault"] = r["fault"];
    entries.push_back(
        {{"startedDateTime", IsoTimeUtc(Get<int64_t>(r, "started_ms", 0))},
         {"time", time},
         {"request", std::move(request)},
         {"response",
          {{"status", status},
           {"statusText", ""},
           {"httpVersion", "HTTP/1.1"},
           {"cookies", Json::array()},
           {"headers", Json::array()},
           {"content", {{"size", std::max<int64_t>(size, 0)}, {"mimeType", "application/json"}}},
           {"redirectURL", ""},
           {"headersSize", -1},
           {"bodySize", size}}},
         {"cache", Json::object()},
         {"timings", {{"send", 0}, {"wait", time}, {"receive", 0}}},
         {"_lumora", std::move(custom)}});
  }
  return Json{{"log",
               {{"version", "1.2"},
                {"creator", {{"name", "lumora-devserver"}, {"version", "1.0"}}},
                {"entries", std::move(entries)}}}};
}

}  // namespace lumora::devserver
