// A bounded load on a running `vorpdi serve`: CLIENTS threads, each sending
// one request after the other for SECONDS (and at most MAX requests in all),
// each on a new connection. Most requests are items pages (pages, sorts and
// searches drawn from a fixed list); one in five is an item's page. Prints
// the count, the failures and the percentiles of each kind; exit 1 when any
// request failed.
//   vor_serve_load PORT [CLIENTS [SECONDS [MAX]]]
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
  bool itemsPage;
  double ms;
};

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  std::size_t index = static_cast<std::size_t>(p / 100.0 * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: vor_serve_load PORT [CLIENTS [SECONDS [MAX]]]\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const int clients = argc > 2 ? std::atoi(argv[2]) : 32;
  const int seconds = argc > 3 ? std::atoi(argv[3]) : 20;
  const long long max = argc > 4 ? std::atoll(argv[4]) : 2000000;
  if (port <= 0 || clients <= 0 || clients > 256 || seconds <= 0 || seconds > 600) {
    std::fprintf(stderr, "vor_serve_load: bad arguments\n");
    return 2;
  }
  // The items pages asked for: every sort, both directions, pages spread over
  // the list, a few searches.
  std::vector<std::string> items;
  for (const char* sort : {"partNumber", "time", "state", "type", "id"})
    for (const char* dir : {"asc", "desc"})
      for (int page : {1, 2, 7, 40, 150, 300})
        items.push_back(std::string("/items?sort=") + sort + "&dir=" + dir + "&page=" + std::to_string(page));
  for (const char* q : {"part_00", "sub_0012", "root", "part_009", "nothing-like-this"})
    items.push_back(std::string("/items?q=") + q);

  const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
  std::atomic<long long> sent{0}, failures{0};
  std::mutex mutex;
  std::vector<Sample> samples;
  std::vector<std::string> errors;
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      std::vector<Sample> mine;
      unsigned seed = 12345u + static_cast<unsigned>(c) * 7919u;
      httplib::Client client("127.0.0.1", port);
      client.set_connection_timeout(5, 0);
      client.set_read_timeout(10, 0);
      while (Clock::now() < end && sent.fetch_add(1) < max) {
        seed = seed * 1103515245u + 12345u;
        bool itemsPage = (seed >> 16) % 5 != 0;
        std::string path = itemsPage ? items[(seed >> 8) % items.size()]
                                     : "/items/" + std::to_string(1 + (seed >> 4) % 19000);
        Clock::time_point start = Clock::now();
        auto res = client.Get(path.c_str());
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        // An item id past the vault's last answers 404; that is an answer.
        bool ok = res && (res->status == 200 || (!itemsPage && res->status == 404));
        if (!ok) {
          failures++;
          std::lock_guard<std::mutex> lock(mutex);
          if (errors.size() < 10)
            errors.push_back(path + ": " + (res ? std::to_string(res->status) : httplib::to_string(res.error())));
        }
        mine.push_back({itemsPage, ms});
      }
      std::lock_guard<std::mutex> lock(mutex);
      samples.insert(samples.end(), mine.begin(), mine.end());
    });
  }
  for (std::thread& t : threads) t.join();

  std::vector<double> pages, itemPages;
  for (const Sample& s : samples) (s.itemsPage ? pages : itemPages).push_back(s.ms);
  std::printf("%d clients, %d s: %zu requests (%.0f per second), %lld failed\n", clients, seconds,
              samples.size(), static_cast<double>(samples.size()) / seconds, failures.load());
  std::printf("items page: %zu requests, p50 %.1f ms, p90 %.1f ms, p99 %.1f ms, max %.1f ms\n",
              pages.size(), Percentile(pages, 50), Percentile(pages, 90), Percentile(pages, 99),
              Percentile(pages, 100));
  std::printf("item page:  %zu requests, p50 %.1f ms, p90 %.1f ms, p99 %.1f ms, max %.1f ms\n",
              itemPages.size(), Percentile(itemPages, 50), Percentile(itemPages, 90),
              Percentile(itemPages, 99), Percentile(itemPages, 100));
  for (const std::string& e : errors) std::printf("failed: %s\n", e.c_str());
  return failures.load() == 0 ? 0 : 1;
}
