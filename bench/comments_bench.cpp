// Merging a comment list into lines: the first merge of 1,000 and of 10,000 comments (ten
// threads, so nearly every comment gets a line) and a refresh with one new answer. The merge
// should grow about linearly: ten times the comments, at most fifteen times the time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "community/comment_helper_service.h"
#include "community/comment_widgets.h"
#include "community/user_comment_controller.h"
#include "engine/core/clock.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "ui/theme.h"

namespace {

using lumora::Json;

std::map<int64_t, double> gFirstMs, gRefreshMs;

// Ten roots, newest first, each followed by its answers oldest first (the back end's order).
Json Comments(int count, bool withNewAnswer) {
  Json list = Json::array();
  const int perThread = count / 10;
  for (int t = 9; t >= 0; --t) {
    const int root = t * perThread + 1;
    auto add = [&](int id, int parent) {
      list.push_back(Json{{"id", std::to_string(id)},
                          {"parent_id", std::to_string(parent)},
                          {"user_id", "5"},
                          {"is_admin", "0"},
                          {"user_fio", "Анна Смирнова"},
                          {"photo", ""},
                          {"comment", "%D0%9F%D1%80%D0%B8%D0%B2%D0%B5%D1%82%21"},
                          {"date", "1700000000"}});
    };
    add(root, 0);
    for (int a = 1; a < perThread; ++a) add(root + a, root);
    if (withNewAnswer && t == 9) add(count + 1, root);
  }
  return Json{{"comments", std::move(list)}};
}

void BM_CommentMerge(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const Json first = Comments(count, false);
  const Json refresh = Comments(count, true);
  const lumora::ui::Theme theme;
  // The quickest run of each: the machine's noise only ever adds time, and a mean of a few runs
  // swung the ratio by half.
  double firstMs = 1e300, refreshMs = 1e300;
  int runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    engine::ManualClock clock;
    auto scene = std::make_unique<engine::Scene>(clock);
    auto& container = scene->Root().CreateChild("Content");
    auto& header = container.CreateChild("CommentsBlock");
    lumora::CommentHelperService::Scene parts;
    parts.container = &container;
    parts.CommentsBlock = &header;
    parts.rootLine = [&theme](engine::Node& c) -> lumora::UserCommentController& {
      return lumora::comments_ui::BuildCommentLine(c, theme, false, false, nullptr);
    };
    parts.answerLine = [&theme](engine::Node& c) -> lumora::UserCommentController& {
      return lumora::comments_ui::BuildCommentLine(c, theme, true, false, nullptr);
    };
    parts.moreButton = [&theme](engine::Node& c) -> engine::Button& {
      return lumora::comments_ui::BuildMoreButton(c, theme);
    };
    lumora::CommentHelperService builder(std::make_shared<lumora::CommentLists>(), true, 10, 0, 0, parts,
                                         "play", nullptr, nullptr);
    state.ResumeTiming();

    auto t0 = std::chrono::steady_clock::now();
    builder.UpdateComments(first, "1", false);
    auto t1 = std::chrono::steady_clock::now();
    builder.UpdateComments(refresh, "1", false);
    auto t2 = std::chrono::steady_clock::now();

    state.PauseTiming();
    if (builder.Lists()->addedItems.size() != static_cast<size_t>(count + 1))
      state.SkipWithError("lines missing");
    firstMs = std::min(firstMs, std::chrono::duration<double, std::milli>(t1 - t0).count());
    refreshMs = std::min(refreshMs, std::chrono::duration<double, std::milli>(t2 - t1).count());
    ++runs;
    scene.reset();
    state.ResumeTiming();
  }
  gFirstMs[count] = runs ? firstMs : 0;
  gRefreshMs[count] = runs ? refreshMs : 0;
  state.counters["first_ms"] = gFirstMs[count];
  state.counters["refresh_ms"] = gRefreshMs[count];
}
BENCHMARK(BM_CommentMerge)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double small = gFirstMs[1000], large = gFirstMs[10000];
  std::printf("comments_merge_1000_ms %.2f\n", small);
  std::printf("comments_merge_10000_ms %.2f\n", large);
  std::printf("comments_refresh_10000_ms %.2f\n", gRefreshMs[10000]);
  std::printf("comments_merge_ratio %.1f <=12\n", small > 0 ? large / small : 0.0);
  return 0;
}
