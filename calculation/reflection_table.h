#pragma once
// Many reflections of one structure at one energy and temperature, spread over the machine's
// cores. Each result is bit for bit what PreparedCalculation::Evaluate gives for the same
// reflection, and the messages come in the order that evaluating them one after another
// would report them.
//
// Where the time goes: for a large cell the sums over the sites. The phase factors of each
// site are tabulated once per axis (one complex multiplication per index, see
// core/phase_factors.h); a row of reflections h k l0 ... h k l1 then costs one product per
// site for h k and one per site and l. -h -k -l needs no sums of its own: its sums are the
// complex conjugates of those of h k l.

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calculation/prepared_calculation.h"
#include "base/reporter.h"

namespace velarix {

using MillerIndices = std::array<int, 3>;

// The reflections h k l for l = LFirst, LFirst + 1, ..., LFirst + Count - 1: the shape in
// which grids and spacing-limited lists come.
struct ReflectionRun {
    int H = 0, K = 0, LFirst = 0, Count = 0;
};

struct TableControl {
    unsigned Threads = 0;                                 // 0: one per core
    const std::atomic<bool>* Cancel = nullptr;            // set from elsewhere to stop early
    std::atomic<double>* Progress = nullptr;              // fraction done, 0 to 1, for a window to poll
    // Called on the calling thread, while the messages are reported at the end, before the
    // messages of each reflection (or scan point) that has any: a reporter that groups the
    // messages of many items learns where one item ends.
    std::function<void()> BeforeItemMessages;
    // The most rows of a block (see EvaluateReflectionRuns); 0: as many as a bounded amount
    // of memory holds for the structure (a million or more).
    std::size_t BlockRows = 0;
};

// Chunks of results as they are ready, with their reflections: first is the index of chunk[0]
// among all reflections of the runs, in run order. Called from several threads at once, each
// chunk once.
using ResultChunkHandler = std::function<void(std::size_t first, std::span<const MillerIndices> indices,
                                              std::span<const ReflectionResult> chunk)>;

inline constexpr std::size_t RESULT_CHUNK_SIZE = 256;  // the most rows of a chunk

// Evaluates every reflection of the runs, handing the results to handle, and reports the
// messages in order. A large table is made in blocks of runs, one after another, so that the
// memory it holds stays bounded whatever its size; the messages are reported at the end,
// except in a table of more than 2,000,000 rows (larger than any list that is held whole),
// where each block's come when it is done. False when cancelled, with nothing reported but
// for such a table's finished blocks; handle may then have seen some chunks. prepared must
// have Outcome() Completed.
bool EvaluateReflectionRuns(PreparedCalculation& prepared, std::span<const ReflectionRun> runs, Reporter& reporter,
                            const ResultChunkHandler& handle, const TableControl& control = {});

// The text of a chunk of rows written at out, which has room for the chunk's rows at the most
// bytes per row given to WriteReflectionRuns; returns the text's end. Called from several
// threads at once.
using ChunkFormatter = std::function<char*(std::span<const MillerIndices> indices,
                                           std::span<const ReflectionResult> results, char* out)>;
// Takes the text of the next chunks in row order, one call at a time.
using TextWriter = std::function<void(std::string_view text)>;

// The same evaluation with the rows turned into text on the threads that make them, and the
// texts handed to write in row order as soon as those before them are, so that a table never
// stands whole in memory; a text in turn is handed over from where it was made, not copied.
// maxRowBytes: the longest text of a row. False when cancelled.
bool WriteReflectionRuns(PreparedCalculation& prepared, std::span<const ReflectionRun> runs, Reporter& reporter,
                         std::size_t maxRowBytes, const ChunkFormatter& format, const TextWriter& write,
                         const TableControl& control = {});

// The same, gathering the results in run order; empty when cancelled.
std::vector<ReflectionResult> EvaluateReflectionRuns(PreparedCalculation& prepared,
                                                     std::span<const ReflectionRun> runs, Reporter& reporter,
                                                     const TableControl& control = {});

// Number of reflections in the runs.
std::size_t CountReflections(std::span<const ReflectionRun> runs);

// Calls work(begin, end) for consecutive slices of [0, count) on up to threads threads (0:
// one per core) and waits for all; slices are taken in order as threads become free.
void ParallelSlices(std::size_t count, std::size_t sliceSize, unsigned threads,
                    const std::function<void(std::size_t begin, std::size_t end)>& work);

}  // namespace velarix
