#include <algorithm>
#include <thread>

#include "frame/parallel.h"
#include "io/file_access.h"
#include "io/parquet/column_writer.h"
#include "io/parquet/metadata.h"
#include "io/parquet/pandas_metadata.h"
#include "io/parquet/parquet.h"
#include "io/write_checks.h"

namespace quobel {

namespace parquet {

namespace {

constexpr size_t kRowGroupRows = size_t{1} << 20;

}  // namespace

}  // namespace parquet

void write_parquet(const Frame& frame, const std::string& path) {
    using namespace parquet;
    io::check_frame_text(frame);
    // Decide every column's storage first, so that a column that cannot be written fails
    // before any file is touched.
    std::vector<ColumnPlan> plans;
    plans.reserve(frame.ncols());
    for (size_t c = 0; c < frame.ncols(); ++c)
        plans.push_back(plan_column(frame.name(c), frame.column(c)));

    FileMetaData meta;
    meta.version = 2;
    meta.created_by = std::string("quobel version ") + QUOBEL_VERSION;
    SchemaElement root;
    root.name = "schema";
    root.num_children = static_cast<int32_t>(plans.size());
    meta.schema.push_back(root);
    std::vector<PandasColumn> pandas;
    for (const ColumnPlan& p : plans) {
        meta.schema.push_back(p.element);
        pandas.push_back(p.pandas);
    }
    meta.num_rows = static_cast<int64_t>(frame.nrows());
    meta.key_value_metadata.push_back({"pandas", pandas_metadata_json(pandas, QUOBEL_VERSION)});

    // The column chunks are encoded and compressed on several threads, each as if it began the
    // file, a batch of row groups at a time (enough chunks for every thread twice over, so that
    // the bytes held stay a fraction of a large file); they are then written in order and their
    // page offsets moved to where each landed.
    const size_t rows = frame.nrows();
    const size_t groups = (rows + kRowGroupRows - 1) / kRowGroupRows;
    const size_t columns = plans.size();
    const size_t threads = std::max(1u, std::thread::hardware_concurrency());
    const size_t batch = std::max<size_t>(1, 2 * threads / std::max<size_t>(columns, 1));
    io::AtomicFile file(path);
    file.write("PAR1");
    int64_t offset = 4;
    for (size_t first = 0; first < groups; first += batch) {
        const size_t last = std::min(groups, first + batch);
        std::vector<std::vector<uint8_t>> chunks((last - first) * columns);
        std::vector<ColumnMetaData> metas(chunks.size());
        parallel_jobs(chunks.size(), threads, [&](size_t job) {
            const size_t g = first + job / columns, c = job % columns;
            const size_t begin = g * kRowGroupRows, end = std::min(rows, begin + kRowGroupRows);
            metas[job] = write_column_chunk(plans[c], frame.column(c), begin, end, 0, chunks[job]);
        });
        for (size_t g = first; g < last; ++g) {
            RowGroup group;
            const size_t begin = g * kRowGroupRows;
            group.num_rows = static_cast<int64_t>(std::min(rows, begin + kRowGroupRows) - begin);
            group.file_offset = offset;
            group.ordinal = static_cast<int16_t>(g);
            int64_t compressed = 0;
            for (size_t c = 0; c < columns; ++c) {
                const size_t job = (g - first) * columns + c;
                ColumnChunk chunk;
                chunk.meta = std::move(metas[job]);
                chunk.meta->data_page_offset += offset;
                if (chunk.meta->dictionary_page_offset)
                    *chunk.meta->dictionary_page_offset += offset;
                chunk.file_offset =
                    chunk.meta->dictionary_page_offset.value_or(chunk.meta->data_page_offset);
                group.total_byte_size += chunk.meta->total_uncompressed_size;
                compressed += chunk.meta->total_compressed_size;
                file.write({reinterpret_cast<const char*>(chunks[job].data()), chunks[job].size()});
                offset += static_cast<int64_t>(chunks[job].size());
                std::vector<uint8_t>().swap(chunks[job]);
                group.columns.push_back(std::move(chunk));
            }
            group.total_compressed_size = compressed;
            meta.row_groups.push_back(std::move(group));
        }
    }
    std::vector<uint8_t> footer;
    encode_file_metadata(meta, footer);
    uint32_t length = static_cast<uint32_t>(footer.size());
    for (int i = 0; i < 4; ++i) footer.push_back(static_cast<uint8_t>(length >> (8 * i)));
    footer.insert(footer.end(), {'P', 'A', 'R', '1'});
    file.write({reinterpret_cast<const char*>(footer.data()), footer.size()});
    file.commit();
}

}  // namespace quobel
