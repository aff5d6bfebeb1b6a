/*
 * Compares reading the product cache text into records with the project's Json helper against
 * simdjson's DOM parse of the same bytes, for each catalogue size. Each run times the two back to
 * back, after one untimed warm-up run. The last run also writes the records back and checks that
 * they match the text byte for byte. Adds a DOM row, a records row and a ratio row to the table.
 */
#include "JsonBench.h"

#include "Catalogue.h"

#include "conversion/Json.h"

#include <simdjson.h>

namespace TillBench {

using ZOLT::Win10::Core::Helpers::Json;

void RunJson(Table& table, const Options& options)
{
    for (const int n : options.sizes) {
        const QByteArray text = CacheText(n);
        // The padded copy is made once, outside the timed loop, because simdjson parses from
        // padded input.
        simdjson::padded_string padded(text.constData(), size_t(text.size()));
        simdjson::dom::parser parser;
        Row records, dom, ratio;
        records.measure = QStringLiteral("product cache read into records");
        dom.measure = QStringLiteral("simdjson DOM parse of the same text");
        ratio.measure = QStringLiteral("cache read / simdjson (ratio, same run)");
        records.products = dom.products = ratio.products = n;
        ratio.unit = QStringLiteral("x");
        ratio.target = QStringLiteral("<= 2x");
        qsizetype read = 0;
        size_t elements = 0;
        bool faithful = false;
        for (int r = -1; r < options.runs; ++r) {  // run -1 warms up, untimed
            QElapsedTimer clock;
            clock.start();
            simdjson::dom::element doc;
            if (parser.parse(padded).get(doc) == simdjson::SUCCESS)
                elements = doc.get_array().size();
            if (r >= 0)
                dom.figures.add(Ms(clock));
            clock.restart();
            auto list = Json::ToObjectUtf8<std::shared_ptr<Catalogue>>(text);
            if (r >= 0)
                records.figures.add(Ms(clock));
            read = list ? list->size() : 0;
            if (r == options.runs - 1)  // not timed: the records hold what the text says
                faithful = Json::StringifyUtf8(list) == text;
            list.reset();  // not timed: the till keeps its list
        }
        // The warm-up run adds no sample to either row, so the indices of the two rows line up and
        // each ratio pairs one run.
        for (size_t i = 0; i < records.figures.samples.size(); ++i)
            ratio.figures.add(records.figures.samples[i] / dom.figures.samples[i]);
        ratio.met = ratio.figures.median() <= 2.0;
        records.note = QStringLiteral("%1 products, %2 MB%3")
                           .arg(read)
                           .arg(text.size() / 1e6, 0, 'f', 1)
                           .arg(faithful ? QString() : QStringLiteral(", WRITTEN BACK IT DIFFERS"));
        // The records row counts as met only if writing the records back gave the same text.
        records.met = faithful;
        dom.note = QStringLiteral("%1 elements").arg(elements);
        ratio.note =
            QStringLiteral("median/median %1x").arg(records.figures.median() / dom.figures.median(), 0, 'f', 2);
        table.add(std::move(dom));
        table.add(std::move(records));
        table.add(std::move(ratio));
    }
}

}  // namespace TillBench
