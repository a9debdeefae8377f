#include <algorithm>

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

    io::AtomicFile file(path);
    std::vector<uint8_t> bytes = {'P', 'A', 'R', '1'};
    int64_t offset = 0;
    auto flush = [&] {
        offset += static_cast<int64_t>(bytes.size());
        file.write({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
        bytes.clear();
    };
    flush();
    for (size_t begin = 0; begin < frame.nrows(); begin += kRowGroupRows) {
        size_t end = std::min(frame.nrows(), begin + kRowGroupRows);
        RowGroup group;
        group.num_rows = static_cast<int64_t>(end - begin);
        group.file_offset = offset;
        group.ordinal = static_cast<int16_t>(meta.row_groups.size());
        int64_t compressed = 0;
        for (size_t c = 0; c < plans.size(); ++c) {
            ColumnChunk chunk;
            chunk.meta = write_column_chunk(plans[c], frame.column(c), begin, end, offset, bytes);
            chunk.file_offset =
                chunk.meta->dictionary_page_offset.value_or(chunk.meta->data_page_offset);
            group.total_byte_size += chunk.meta->total_uncompressed_size;
            compressed += chunk.meta->total_compressed_size;
            flush();
            group.columns.push_back(std::move(chunk));
        }
        group.total_compressed_size = compressed;
        meta.row_groups.push_back(std::move(group));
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
