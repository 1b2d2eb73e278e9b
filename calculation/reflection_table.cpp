#include "calculation/reflection_table.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <thread>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "core/phase_factors.h"
#include "core/physical_constants.h"
#include "core/structure_factor.h"

namespace velarix {
namespace {

unsigned ThreadCount(unsigned requested) {
    if (requested > 0) return requested;
    return std::max(1u, std::thread::hardware_concurrency());
}

bool Cancelled(const TableControl& control) {
    return control.Cancel != nullptr && control.Cancel->load(std::memory_order_relaxed);
}

// h k l lies on the side of the origin whose sums come from -h -k -l.
bool NegativeSide(int h, int k, int l) { return h < 0 || (h == 0 && (k < 0 || (k == 0 && l < 0))); }

// The phase factors of one element group's sites, index by index: for an index, the factors
// of all sites lie next to each other, as SumPhaseFactors reads them.
struct GroupTables {
    std::size_t Sites = 0;
    std::vector<double> Occupancy;
    std::vector<double> XRe, XIm, YRe, YIm;  // indices 0 ... max |h| (max |k|); negative: conjugate
    int LFirst = 0;
    std::vector<double> ZRe, ZIm;            // indices LFirst ... , signed
};

void FillAxis(const std::vector<SitePosition>& sites, double SitePosition::*axis, int count, std::vector<double>& re,
              std::vector<double>& im) {
    const std::size_t n = sites.size();
    re.assign(static_cast<std::size_t>(count) * n, 0.0);
    im.assign(re.size(), 0.0);
    std::vector<double> siteRe(static_cast<std::size_t>(count)), siteIm(static_cast<std::size_t>(count));
    for (std::size_t s = 0; s < n; ++s) {
        AxisPhaseFactors(sites[s].*axis, count, siteRe.data(), siteIm.data());
        for (int i = 0; i < count; ++i) {
            re[static_cast<std::size_t>(i) * n + s] = siteRe[static_cast<std::size_t>(i)];
            im[static_cast<std::size_t>(i) * n + s] = siteIm[static_cast<std::size_t>(i)];
        }
    }
}

GroupTables MakeGroupTables(const ElementGroup& group, int maxH, int maxK, int lFirst, int lLast) {
    GroupTables t;
    t.Sites = group.Sites.size();
    for (const SitePosition& site : group.Sites) t.Occupancy.push_back(site.Occupancy);
    FillAxis(group.Sites, &SitePosition::X, maxH + 1, t.XRe, t.XIm);
    FillAxis(group.Sites, &SitePosition::Y, maxK + 1, t.YRe, t.YIm);
    const int maxL = std::max(std::abs(lFirst), std::abs(lLast));
    std::vector<double> re, im;
    FillAxis(group.Sites, &SitePosition::Z, maxL + 1, re, im);
    t.LFirst = lFirst;
    const std::size_t n = t.Sites;
    t.ZRe.resize(static_cast<std::size_t>(lLast - lFirst + 1) * n);
    t.ZIm.resize(t.ZRe.size());
    for (int l = lFirst; l <= lLast; ++l) {
        const std::size_t from = static_cast<std::size_t>(std::abs(l)) * n;
        const std::size_t to = static_cast<std::size_t>(l - lFirst) * n;
        for (std::size_t s = 0; s < n; ++s) {
            t.ZRe[to + s] = re[from + s];
            t.ZIm[to + s] = l < 0 ? -im[from + s] : im[from + s];
        }
    }
    return t;
}

// Where each row's sums come from. Rows that are the -h -k -l of another row take the
// conjugate of its sums, which are then made once in a first pass and kept; every other row's
// sums are made where the row is evaluated, so that a small cell's table keeps no sums at all.
struct RunLayout {
    std::vector<std::size_t> Offsets;  // first row of each run, and the total at the end
    // Per row, when sums are kept: ON_THE_SPOT, the slot of its own kept sums, or
    // MIRRORED - slot for the conjugate of a kept slot. Empty when nothing is kept.
    std::vector<std::int64_t> Source;
    std::size_t Slots = 0;
};
constexpr std::int64_t ON_THE_SPOT = -1;
constexpr std::int64_t MIRRORED = -2;

// The work of a table in terms of one site's term of a phase sum (about 0.4 ns): below this
// much it is made on the calling thread alone. A helper thread costs its start, its own stack
// and memory (each page of which costs a fault of some 15 us on a virtual machine) and the
// hand-overs of the writing, and a core that other programs may be using: measured on two
// cores, the sample silicon's 68,921 rows (about 5 ms of rows, nearly all beyond the Bragg
// limit) take 0.39 of the time before the table work on one thread and 0.41 on two, while
// 15,625 rows of 1,000 sites take 1.16 times as long on one as on two.
constexpr double MIN_WORK_FOR_THREADS = 3e7;
// What a row costs in the same terms: every row its spacing and its text; a row within the
// Bragg limit also its form factors, phases and numbers, besides its sums.
constexpr double ROW_TEXT_COST_IN_SITE_TERMS = 250;
constexpr double ROW_PHYSICS_COST_IN_SITE_TERMS = 2500;

// How many of the table's rows may lie within the Bragg limit, 1/d < 2/lambda: the reciprocal
// lattice points in the sphere of that radius, (4 pi / 3) (2 / lambda)^3 V, or the whole table.
double RowsWithinBraggLimit(const PreparedCalculation& prepared, std::size_t total) {
    const double reach = 2.0 * prepared.EnergyEv() / HC_EV_ANGSTROM;  // 2/lambda, 1/Å
    const double sphere = 4.0 / 3.0 * PI * reach * reach * reach * prepared.Cell().Volume;
    const auto rows = static_cast<double>(total);
    return std::isfinite(sphere) && sphere >= 0 ? std::min(rows, sphere) : rows;
}

// The rows of one block: the sums that mirrored rows share are kept within a block, and the
// next block starts when it is done, so that a table of any size holds only about this much.
constexpr std::size_t BLOCK_BYTES = std::size_t{64} << 20;
// Tables of up to this many rows (every list that may be sorted whole) keep their messages
// until they are done.
constexpr std::size_t MAX_HELD_ROWS = 2'000'000;

std::size_t RunRows(const ReflectionRun& run) { return static_cast<std::size_t>(std::max(run.Count, 0)); }

// Below this many sites the sums cost less than keeping them.
constexpr std::size_t MIN_SITES_FOR_MIRRORING = 24;

RunLayout LayOut(std::span<const ReflectionRun> runs, bool mirror) {
    RunLayout layout;
    layout.Offsets.reserve(runs.size() + 1);
    std::size_t total = 0;
    for (const ReflectionRun& run : runs) {
        layout.Offsets.push_back(total);
        total += static_cast<std::size_t>(std::max(run.Count, 0));
    }
    layout.Offsets.push_back(total);
    if (!mirror) return layout;

    const auto key = [](int h, int k) { return (static_cast<std::int64_t>(h) << 32) ^ static_cast<std::uint32_t>(k); };
    std::unordered_map<std::int64_t, std::vector<std::size_t>> runsOf;
    for (std::size_t r = 0; r < runs.size(); ++r)
        if (runs[r].Count > 0) runsOf[key(runs[r].H, runs[r].K)].push_back(r);

    layout.Source.assign(total, ON_THE_SPOT);
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const ReflectionRun& run = runs[r];
        const auto mates = runsOf.find(key(-run.H, -run.K));
        if (mates == runsOf.end()) continue;
        for (int i = 0; i < run.Count; ++i) {
            const int l = run.LFirst + i;
            if (!NegativeSide(run.H, run.K, l)) continue;
            for (const std::size_t m : mates->second) {
                const ReflectionRun& mate = runs[m];
                const int index = -l - mate.LFirst;
                if (index < 0 || index >= mate.Count || NegativeSide(mate.H, mate.K, -l)) continue;
                std::int64_t& source = layout.Source[layout.Offsets[m] + static_cast<std::size_t>(index)];
                if (source == ON_THE_SPOT) source = static_cast<std::int64_t>(layout.Slots++);
                layout.Source[layout.Offsets[r] + static_cast<std::size_t>(i)] = MIRRORED - source;
                break;
            }
        }
    }
    return layout;
}

// The sums of the rows of one run: b = occ (ex ey) once per group, then one SumPhaseFactors
// per row and group. Each thread keeps one and moves it from run to run.
class RunSums {
public:
    explicit RunSums(const std::vector<GroupTables>& tables) : tables_(tables), b_(tables.size()) {}

    void Start(const ReflectionRun& run) {
        if (started_ && run.H == h_ && run.K == k_) return;
        started_ = true, h_ = run.H, k_ = run.K;
        for (std::size_t g = 0; g < tables_.size(); ++g) {
            const GroupTables& t = tables_[g];
            const std::size_t n = t.Sites;
            std::vector<double>& b = b_[g];
            b.resize(2 * n);
            const std::size_t xAt = static_cast<std::size_t>(std::abs(h_)) * n;
            const std::size_t yAt = static_cast<std::size_t>(std::abs(k_)) * n;
            const double xSign = h_ < 0 ? -1.0 : 1.0, ySign = k_ < 0 ? -1.0 : 1.0;
            for (std::size_t s = 0; s < n; ++s) {
                const std::complex<double> p = MultiplyPhases({t.XRe[xAt + s], xSign * t.XIm[xAt + s]},
                                                              {t.YRe[yAt + s], ySign * t.YIm[yAt + s]});
                b[s] = t.Occupancy[s] * p.real();
                b[n + s] = t.Occupancy[s] * p.imag();
            }
        }
    }

    // The sums of h k l of the started run, one per group, into out.
    void Sum(int l, PhaseSum* out) const {
        for (std::size_t g = 0; g < tables_.size(); ++g) {
            const GroupTables& t = tables_[g];
            const std::size_t n = t.Sites;
            const std::size_t zAt = static_cast<std::size_t>(l - t.LFirst) * n;
            out[g] = SumPhaseFactors(b_[g].data(), b_[g].data() + n, &t.ZRe[zAt], &t.ZIm[zAt], n);
        }
    }

private:
    const std::vector<GroupTables>& tables_;
    std::vector<std::vector<double>> b_;
    bool started_ = false;
    int h_ = 0, k_ = 0;
};

struct RowMessage {
    std::size_t Row = 0;
    Message What;
};

// Keeps each report with the row that made it.
class RowMessages final : public Reporter {
public:
    void Report(const Message& message) override { Messages.push_back({Row, message}); }
    std::size_t Row = 0;
    std::vector<RowMessage> Messages;
};

}  // namespace

std::size_t CountReflections(std::span<const ReflectionRun> runs) {
    std::size_t total = 0;
    for (const ReflectionRun& run : runs) total += static_cast<std::size_t>(std::max(run.Count, 0));
    return total;
}

void ParallelSlices(std::size_t count, std::size_t sliceSize, unsigned threads,
                    const std::function<void(std::size_t begin, std::size_t end)>& work) {
    if (count == 0) return;
    sliceSize = std::max<std::size_t>(sliceSize, 1);
    const std::size_t slices = (count + sliceSize - 1) / sliceSize;
    std::atomic<std::size_t> next{0};
    const auto loop = [&] {
        for (std::size_t s; (s = next.fetch_add(1, std::memory_order_relaxed)) < slices;)
            work(s * sliceSize, std::min(count, (s + 1) * sliceSize));
    };
    const auto helpers = static_cast<std::size_t>(std::min<std::size_t>(ThreadCount(threads), slices)) - 1;
    std::vector<std::jthread> pool;
    pool.reserve(helpers);
    for (std::size_t t = 0; t < helpers; ++t) pool.emplace_back(loop);
    loop();
}

bool EvaluateReflectionRuns(PreparedCalculation& prepared, std::span<const ReflectionRun> runs, Reporter& reporter,
                            const ResultChunkHandler& handle, const TableControl& control) {
    const std::vector<ElementGroup>& groups = prepared.Structure().Groups;
    const std::size_t groupCount = groups.size();
    std::size_t siteCount = 0;
    for (const ElementGroup& group : groups) siteCount += group.Sites.size();
    const bool mirror = siteCount >= MIN_SITES_FOR_MIRRORING;
    const std::size_t total = CountReflections(runs);
    if (total == 0) return !Cancelled(control);
    static std::atomic<std::uint64_t> tablesStarted{0};
    const std::uint64_t tableId = ++tablesStarted;  // tells each thread's cache of factors when a new table starts

    int maxH = 0, maxK = 0, lFirst = 0, lLast = 0;
    for (const ReflectionRun& run : runs) {
        if (run.Count <= 0) continue;
        maxH = std::max(maxH, std::abs(run.H));
        maxK = std::max(maxK, std::abs(run.K));
        lFirst = std::min(lFirst, run.LFirst);
        lLast = std::max(lLast, run.LFirst + run.Count - 1);
    }
    std::vector<GroupTables> tables;
    tables.reserve(groupCount);
    for (const ElementGroup& group : groups) tables.push_back(MakeGroupTables(group, maxH, maxK, lFirst, lLast));

    std::atomic<std::size_t> done{0};
    const auto advance = [&](std::size_t count) {
        const std::size_t now = done.fetch_add(count, std::memory_order_relaxed) + count;
        if (control.Progress != nullptr)
            control.Progress->store(static_cast<double>(now) / static_cast<double>(total), std::memory_order_relaxed);
    };

    const double work = static_cast<double>(total) * ROW_TEXT_COST_IN_SITE_TERMS +
                        RowsWithinBraggLimit(prepared, total) *
                            (ROW_PHYSICS_COST_IN_SITE_TERMS + static_cast<double>(siteCount));
    const unsigned threads = control.Threads > 0 || work >= MIN_WORK_FOR_THREADS ? ThreadCount(control.Threads) : 1;

    // The factors of the elements, with their warnings kept back until it is known whether a
    // reflection needs them (one that does not diffract does not).
    RecordingReporter factorMessages;
    prepared.PrepareFactors(factorMessages);
    bool factorMessagesDue = !factorMessages.Messages.empty();
    // The messages wait until the table is done, so that a cancelled table reports none; only
    // a table too large to be held whole as a list reports each block's when it is done.
    const bool reportEachBlock = total > MAX_HELD_ROWS;
    std::vector<RowMessage> held;
    std::size_t item = total;  // the row whose messages were reported last
    const auto reportHeld = [&] {
        for (const RowMessage& m : held) {
            if (m.Row != item && control.BeforeItemMessages) control.BeforeItemMessages();
            item = m.Row;
            reporter.Report(m.What);
        }
        held.clear();
    };

    // Rows held per block: its layout and kept sums stay within BLOCK_BYTES.
    const std::size_t bytesPerRow = (mirror ? sizeof(std::int64_t) + groupCount * sizeof(PhaseSum) / 2 : 0) +
                                    sizeof(std::vector<RowMessage>) / RESULT_CHUNK_SIZE + 1;
    const std::size_t blockRows =
        control.BlockRows > 0 ? control.BlockRows : std::max<std::size_t>(BLOCK_BYTES / bytesPerRow, RESULT_CHUNK_SIZE);

    std::size_t blockFirstRow = 0;
    for (std::size_t blockBegin = 0; blockBegin < runs.size();) {
        std::size_t blockEnd = blockBegin, blockTotal = 0;
        while (blockEnd < runs.size() && (blockEnd == blockBegin || blockTotal + RunRows(runs[blockEnd]) <= blockRows))
            blockTotal += RunRows(runs[blockEnd++]);
        const std::span<const ReflectionRun> block = runs.subspan(blockBegin, blockEnd - blockBegin);
        blockBegin = blockEnd;
        if (blockTotal == 0) continue;
        const RunLayout layout = LayOut(block, mirror);

        std::vector<PhaseSum> kept(layout.Slots * groupCount);
        if (layout.Slots > 0) {
            ParallelSlices(block.size(), 1, threads, [&](std::size_t begin, std::size_t end) {
                RunSums runSums(tables);
                for (std::size_t r = begin; r < end; ++r) {
                    if (Cancelled(control)) return;
                    const ReflectionRun& run = block[r];
                    for (int i = 0; i < run.Count; ++i) {
                        const std::int64_t source = layout.Source[layout.Offsets[r] + static_cast<std::size_t>(i)];
                        if (source < 0) continue;
                        runSums.Start(run);
                        runSums.Sum(run.LFirst + i, &kept[static_cast<std::size_t>(source) * groupCount]);
                    }
                }
            });
            if (Cancelled(control)) return false;
        }

        const std::size_t chunks = (blockTotal + RESULT_CHUNK_SIZE - 1) / RESULT_CHUNK_SIZE;
        std::vector<std::vector<RowMessage>> chunkMessages(chunks);
        // The first row that needed the factors: their warnings belong to it.
        std::atomic<std::size_t> firstSummed{total};
        ParallelSlices(blockTotal, RESULT_CHUNK_SIZE, threads, [&](std::size_t begin, std::size_t end) {
            if (Cancelled(control)) return;
            // Each thread keeps the groups' f0 and temperature factors by spacing for the
            // whole table (its slices come and go).
            thread_local std::uint64_t cacheTable = 0;
            thread_local std::unique_ptr<GroupTermCache> termCache;
            if (cacheTable != tableId) {
                termCache = std::make_unique<GroupTermCache>(groupCount);
                cacheTable = tableId;
            }
            std::vector<ReflectionResult> results;
            results.reserve(end - begin);
            std::vector<MillerIndices> indices;
            indices.reserve(end - begin);
            RowMessages messages;
            std::vector<PhaseSum> rowSums(groupCount);
            RunSums runSums(tables);
            // The run holding row begin.
            std::size_t r = static_cast<std::size_t>(
                std::upper_bound(layout.Offsets.begin(), layout.Offsets.end() - 1, begin) - layout.Offsets.begin() - 1);
            std::size_t summed = total;
            for (std::size_t row = begin; row < end; ++row) {
                while (row >= layout.Offsets[r + 1]) ++r;
                const ReflectionRun& run = block[r];
                const int l = run.LFirst + static_cast<int>(row - layout.Offsets[r]);
                const std::int64_t source = layout.Source.empty() ? ON_THE_SPOT : layout.Source[row];
                const auto sums = [&]() -> std::span<const PhaseSum> {
                    if (source == ON_THE_SPOT) {
                        runSums.Start(run);
                        runSums.Sum(l, rowSums.data());
                    } else if (source >= 0) {
                        return {&kept[static_cast<std::size_t>(source) * groupCount], groupCount};
                    } else {
                        // 0 - s rather than -s: a sum that comes out zero is +0 whichever side makes it.
                        const PhaseSum* mate = &kept[static_cast<std::size_t>(MIRRORED - source) * groupCount];
                        for (std::size_t g = 0; g < groupCount; ++g) rowSums[g] = {mate[g].Cos, 0.0 - mate[g].Sin};
                    }
                    return rowSums;
                };
                indices.push_back({run.H, run.K, l});
                messages.Row = blockFirstRow + row;
                // Most rows of a large grid end at the Bragg limit, without sums or messages.
                if (ReflectionResult& ended = results.emplace_back(); !prepared.EndsBeforeTheSums(run.H, run.K, l, ended))
                    ended = prepared.EvaluateWithSums(run.H, run.K, l, PreparedCalculation::PhaseSumSource(sums), messages,
                                                      termCache.get());
                if (results.back().Outcome != CalculationOutcome::NoDiffraction)
                    summed = std::min(summed, blockFirstRow + row);
            }
            for (std::size_t seen = firstSummed.load(); summed < seen && !firstSummed.compare_exchange_weak(seen, summed);) {
            }
            chunkMessages[begin / RESULT_CHUNK_SIZE] = std::move(messages.Messages);
            handle(blockFirstRow + begin, indices, results);
            advance(end - begin);
        });
        if (Cancelled(control)) return false;

        if (factorMessagesDue && firstSummed.load() < total) {
            for (const Message& m : factorMessages.Messages) held.push_back({firstSummed.load(), m});
            factorMessagesDue = false;
        }
        for (std::vector<RowMessage>& messages : chunkMessages)
            for (RowMessage& m : messages) held.push_back(std::move(m));
        if (reportEachBlock) reportHeld();
        blockFirstRow += blockTotal;
    }
    reportHeld();
    return true;
}

bool WriteReflectionRuns(PreparedCalculation& prepared, std::span<const ReflectionRun> runs, Reporter& reporter,
                         std::size_t maxRowBytes, const ChunkFormatter& format, const TextWriter& write,
                         const TableControl& control) {
    // Chunks finished ahead of their turn wait here, by first row, with their row counts. A
    // thread whose chunk would make more than MAX_WAITING_CHUNKS wait holds it until the
    // writing catches up: the chunk in turn is always being made by a thread that does not
    // wait, and a thread far ahead would otherwise fill fresh memory with its texts, each page
    // of which costs more to fault in than its rows cost to make.
    struct Waiting {
        std::size_t Rows = 0;
        std::string Text;
    };
    constexpr std::size_t MAX_WAITING_CHUNKS = 8;
    // How often a held thread looks at the cancel flag, which is set without a notification.
    constexpr std::chrono::milliseconds CANCEL_POLL{20};
    std::mutex writing;
    std::condition_variable written;
    std::size_t nextRow = 0;
    std::map<std::size_t, Waiting> waiting;
    std::vector<std::string> spare;  // emptied texts, kept for their memory
    return EvaluateReflectionRuns(
        prepared, runs, reporter,
        [&](std::size_t first, std::span<const MillerIndices> indices, std::span<const ReflectionResult> results) {
            // Room for the longest rows, left uninitialized: only the pages the texts reach
            // are ever touched.
            thread_local std::unique_ptr<char[]> buffer;
            thread_local std::size_t room = 0;
            if (const std::size_t needed = results.size() * maxRowBytes; needed > room) {
                buffer.reset(new char[needed]);
                room = needed;
            }
            const std::string_view chunk(buffer.get(),
                                         static_cast<std::size_t>(format(indices, results, buffer.get()) - buffer.get()));
            std::unique_lock lock(writing);
            while (first != nextRow && waiting.size() >= MAX_WAITING_CHUNKS)
                if (!written.wait_for(lock, CANCEL_POLL, [&] { return first == nextRow || waiting.size() < MAX_WAITING_CHUNKS; }) &&
                    Cancelled(control))
                    return;
            if (first != nextRow) {
                Waiting& held = waiting[first];
                held.Rows = results.size();
                if (!spare.empty()) {
                    held.Text.swap(spare.back());
                    spare.pop_back();
                }
                held.Text.assign(chunk);
                return;
            }
            write(chunk);
            nextRow = first + results.size();
            for (auto next = waiting.begin(); next != waiting.end() && next->first == nextRow;
                 next = waiting.erase(next)) {
                write(next->second.Text);
                nextRow += next->second.Rows;
                next->second.Text.clear();
                spare.push_back(std::move(next->second.Text));
            }
            written.notify_all();
        },
        control);
}

std::vector<ReflectionResult> EvaluateReflectionRuns(PreparedCalculation& prepared,
                                                     std::span<const ReflectionRun> runs, Reporter& reporter,
                                                     const TableControl& control) {
    std::vector<ReflectionResult> results(CountReflections(runs));
    const bool finished = EvaluateReflectionRuns(
        prepared, runs, reporter,
        [&](std::size_t first, std::span<const MillerIndices>, std::span<const ReflectionResult> chunk) {
            std::copy(chunk.begin(), chunk.end(), results.begin() + static_cast<std::ptrdiff_t>(first));
        },
        control);
    if (!finished) results.clear();
    return results;
}

}  // namespace velarix
