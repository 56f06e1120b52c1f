#include "engine/layout/layout.h"

#include "core/common/coreerror.h"
#include "core/print/reportoutput.h"

#include "engine/layout/bandplacer.h"
#include "engine/layout/groupbreaks.h"
#include "engine/layout/layoutcontext.h"
#include "engine/layout/pagecursor.h"
#include "engine/text/textbreaker.h"

#include <algorithm>
#include <limits>

namespace tarnvel::engine {

namespace {

struct PageLimitReached { };
struct SinkFailed {
    Error error;
};

class Paginator {
public:
    Paginator(const CompiledReport& report, const ReportTables& tables, TextBreaker& breaker, const DateTime& now,
        bool countOnly, int totalPages, int maxPages, const PageSink* sink = nullptr, double barcodeDotsPerMm = 0,
        std::string_view firstLine = {})
        : m_report(report)
        , m_page(report.model.page)
        , m_context(report, tables, now)
        , m_placer(report, m_out, breaker, m_context)
        , m_countOnly(countOnly)
        , m_maxPages(maxPages)
        , m_sink(sink)
        , m_breaker(breaker)
        , m_firstLine(firstLine)
        , m_pageWidth(m_page.orientation == Orientation::Landscape ? m_page.heightMm : m_page.widthMm)
        , m_pageHeight(m_page.orientation == Orientation::Landscape ? m_page.widthMm : m_page.heightMm)
        , m_cursor(m_pageHeight, m_page.margins.top, m_page.margins.bottom, m_page.continuous, m_page.columns)
    {
        m_context.totalPages = totalPages;
        m_placer.setBarcodeDotsPerMm(barcodeDotsPerMm);
        const int columns = std::max(1, m_page.columns);
        m_columnWidth = (m_pageWidth - m_page.margins.left - m_page.margins.right - m_page.columnGapMm * (columns - 1)) / columns;
        m_out.fonts = report.fonts;
        m_out.printer = m_page.printer;
        m_out.dotsPerMm = barcodeDotsPerMm;
        m_out.copies = m_page.copies;
        m_out.laidOut = now;
        m_out.offsetXMm = m_page.offsetXMm;
        m_out.offsetYMm = m_page.offsetYMm;
    }

    PreparedReport run()
    {
        computeReportAggregates();
        startPage();
        for (int band : m_report.titles)
            placeBody(band);
        for (std::size_t s = 0; s < m_report.sections.size(); ++s)
            runSection(static_cast<int>(s));
        for (int band : m_report.summaries)
            placeBody(band);
        finishPage();
        return std::move(m_out);
    }

    int pageCount() const { return m_pageNumber; }

private:
    const Band& model(int band) const { return *m_report.bands[static_cast<std::size_t>(band)].model; }

    bool printsOnThisPage(int band) const
    {
        return band >= 0 && (m_pageNumber > 1 || model(band).printOnFirstPage);
    }

    double footerHeight() const { return printsOnThisPage(m_report.pageFooter) ? model(m_report.pageFooter).height : 0; }

    std::vector<Primitive>* items() { return m_countOnly ? nullptr : &m_out.pages.back().items; }

    // Places a band where the page stands now, without looking for room (page bands, headers).
    void placeHere(int band, double x = 0)
    {
        const double h = m_placer.prepare(band, m_countOnly);
        if (auto* out = items())
            m_placer.place(m_page.margins.left + x, m_cursor.y(), *out);
        m_cursor.advance(h);
    }

    // Places a body band, starting a new page first when it does not fit below what is there.
    void placeBody(int band, double x = 0)
    {
        const double h = m_placer.prepare(band, m_countOnly);
        if (!m_cursor.fits(h)) {
            newPage();
            m_placer.prepare(band, m_countOnly); // the page number may have changed the texts
        }
        if (auto* out = items())
            m_placer.place(m_page.margins.left + x, m_cursor.y(), *out);
        m_cursor.place(h);
    }

    void startPage()
    {
        if (m_pageNumber >= m_maxPages)
            throw PageLimitReached {};
        ++m_pageNumber;
        m_context.page = m_pageNumber;
        m_out.pages.emplace_back();
        m_out.pages.back().widthMm = m_pageWidth;
        m_out.pages.back().heightMm = m_pageHeight;
        m_out.pages.back().items = std::move(m_spareItems);
        m_cursor.newPage(footerHeight());
        if (m_pageNumber == 1 && !m_firstLine.empty())
            placeFirstLine();
        for (std::size_t a = 0; a < m_report.aggregates.size(); ++a)
            if (m_report.aggregates[a].scope == AggregateScope::Page)
                m_context.accumulators[a] = Accumulator {};
        if (printsOnThisPage(m_report.pageHeader))
            placeHere(m_report.pageHeader);
        if (m_section >= 0 && m_report.sections[static_cast<std::size_t>(m_section)].columnHeader >= 0)
            placeHere(m_report.sections[static_cast<std::size_t>(m_section)].columnHeader);
    }

    // The line above the document on its first page, at the top margin, left aligned.
    void placeFirstLine()
    {
        FontSpec font;
        font.sizePt = 11;
        font.bold = true;
        constexpr int FirstLineFontId = -1; // no font of the template's
        const FontMetricsMm metrics = m_breaker.metrics(font, FirstLineFontId);
        if (auto* out = items()) {
            m_out.fonts.push_back(font);
            Primitive p;
            p.kind = Primitive::Kind::Text;
            p.font = static_cast<std::uint16_t>(m_out.fonts.size() - 1);
            p.color = 0xff000000;
            p.ref = m_out.intern(m_firstLine);
            p.x = static_cast<float>(m_page.margins.left);
            p.y = static_cast<float>(m_cursor.y() + metrics.ascent);
            p.w = static_cast<float>(m_breaker.width(m_firstLine, font, FirstLineFontId));
            out->push_back(p);
        }
        m_cursor.advance(metrics.lineHeight);
    }

    void finishPage()
    {
        flushColumns();
        if (printsOnThisPage(m_report.pageFooter)) {
            const double h = model(m_report.pageFooter).height;
            if (!m_page.continuous)
                m_cursor.moveTo(m_pageHeight - m_page.margins.bottom - h);
            placeHere(m_report.pageFooter);
        }
        if (m_page.continuous)
            m_out.pages.back().heightMm = std::max(m_cursor.y() + m_page.margins.bottom, 1.0);
        if (m_sink && !m_countOnly)
            handOver();
    }

    // The finished page goes to the sink and is let go: only its size stays, and the strings of
    // this page are dropped (the next page interns its own).
    void handOver()
    {
        PreparedPage& page = m_out.pages.back();
        if (Result<void> taken = (*m_sink)(m_out, m_out.pages.size() - 1); !taken)
            throw SinkFailed { taken.error() };
        // The next page fills the same storage: a page of a long table is hundreds of items.
        m_spareItems = std::move(page.items);
        m_spareItems.clear();
        page.items = {};
        m_out.clearStrings();
    }

    void newPage()
    {
        finishPage();
        startPage();
    }

    void flushColumns() { m_cursor.endRow(); }

    // One record of a data band; with several columns, records fill a row across first.
    void placeRecord(int band)
    {
        const int columns = std::max(1, m_page.columns);
        if (columns == 1) {
            placeBody(band);
            return;
        }
        const double h = m_placer.prepare(band, m_countOnly);
        if (!m_cursor.fits(h)) {
            newPage();
            m_placer.prepare(band, m_countOnly);
        }
        if (auto* out = items())
            m_placer.place(m_page.margins.left + m_cursor.column() * (m_columnWidth + m_page.columnGapMm), m_cursor.y(), *out);
        m_cursor.placeInRow(h);
    }

    // Whether one more empty row of `band` goes on this page with `below` mm still free under it;
    // a row across that has begun always takes one more.
    bool emptyRowFits(int band, double below)
    {
        return m_cursor.column() > 0 || m_cursor.hasRoom(m_placer.prepare(band, true), below);
    }

    // Report aggregates depend on the records only, so titles can print them before the data.
    void computeReportAggregates()
    {
        for (std::size_t s = 0; s < m_report.sections.size(); ++s) {
            std::vector<std::size_t> ids;
            for (std::size_t a = 0; a < m_report.aggregates.size(); ++a)
                if (m_report.aggregates[a].section == static_cast<int>(s) && m_report.aggregates[a].scope == AggregateScope::Report)
                    ids.push_back(a);
            if (!ids.empty())
                accumulateRange(static_cast<int>(s), 0, recordCount(static_cast<int>(s)), ids);
        }
    }

    int datasetOf(int section) const
    {
        return LayoutContext::datasetIndex(model(m_report.sections[static_cast<std::size_t>(section)].master).dataset);
    }

    long recordCount(int section) const
    {
        const Band& master = model(m_report.sections[static_cast<std::size_t>(section)].master);
        if (master.dataset.empty())
            return 1;
        const MemTable* table = m_context.table(LayoutContext::datasetIndex(master.dataset));
        return table ? static_cast<long>(table->recordCount()) : 0;
    }

    void accumulateRange(int section, long from, long to, const std::vector<std::size_t>& ids)
    {
        const int dataset = datasetOf(section);
        const long saved = dataset >= 0 ? m_context.current[static_cast<std::size_t>(dataset)] : 0;
        for (std::size_t id : ids)
            m_context.accumulators[id] = Accumulator {};
        for (long r = from; r < to; ++r) {
            if (dataset >= 0)
                m_context.current[static_cast<std::size_t>(dataset)] = r;
            for (std::size_t id : ids)
                m_context.accumulators[id].add(evaluate(m_report.symbols.aggregates[id].arg, m_context));
        }
        if (dataset >= 0)
            m_context.current[static_cast<std::size_t>(dataset)] = saved;
    }

    void setRecord(int dataset, long r)
    {
        if (dataset >= 0)
            m_context.current[static_cast<std::size_t>(dataset)] = r;
        m_context.line = r + 1;
    }

    // The group keys of every record of the section, each condition evaluated once per record.
    GroupBreaks groupBreaks(const Section& section, int dataset, long count)
    {
        const std::size_t levels = section.groupHeaders.size();
        std::vector<std::vector<std::string>> keys(levels);
        for (std::size_t level = 0; level < levels; ++level) {
            const Node& condition = *m_report.bands[static_cast<std::size_t>(section.groupHeaders[level])].condition;
            keys[level].reserve(static_cast<std::size_t>(count));
            for (long r = 0; r < count; ++r) {
                setRecord(dataset, r);
                keys[level].push_back(toText(evaluate(condition, m_context)));
            }
        }
        return GroupBreaks(std::move(keys), count);
    }

    // The section's aggregates by scope: per group level, and over a page.
    struct SectionAggregates {
        std::vector<std::vector<std::size_t>> group;
        std::vector<std::size_t> page;
    };

    SectionAggregates sectionAggregates(int s, std::size_t levels) const
    {
        SectionAggregates ids { std::vector<std::vector<std::size_t>>(levels), {} };
        for (std::size_t a = 0; a < m_report.aggregates.size(); ++a) {
            const AggregateUse& use = m_report.aggregates[a];
            if (use.section != s)
                continue;
            if (use.scope == AggregateScope::Group)
                ids.group[static_cast<std::size_t>(use.groupLevel)].push_back(a);
            else if (use.scope == AggregateScope::Page)
                ids.page.push_back(a);
        }
        return ids;
    }

    // The column header goes with room for a first record, or on a new page (which draws it).
    void placeColumnHeader(const Section& section, const Band& master)
    {
        if (section.columnHeader < 0)
            return;
        const double need = m_placer.prepare(section.columnHeader, true) + master.height;
        if (!m_cursor.fits(need))
            newPage();
        else
            placeHere(section.columnHeader);
    }

    // The footers of the groups from `downTo` inward, innermost first.
    void closeGroups(const Section& section, std::size_t levels, std::size_t downTo)
    {
        flushColumns();
        for (std::size_t level = levels; level-- > downTo;) {
            const std::size_t index = levels - 1 - level;
            if (index < section.groupFooters.size())
                placeBody(section.groupFooters[index]);
        }
    }

    // The headers of the groups from `from` inward that begin at record `r`, each with its
    // group's aggregates summed first; a header kept together moves to a new page with its
    // first record.
    void openGroups(int s, const Section& section, const Band& master, const GroupBreaks& breaks,
        const SectionAggregates& ids, std::size_t from, long r)
    {
        for (std::size_t level = from; level < breaks.levels(); ++level) {
            accumulateRange(s, r, breaks.groupEnd(level, r), ids.group[level]);
            flushColumns();
            const int header = section.groupHeaders[level];
            if (model(header).keepTogether) {
                const double need = m_placer.prepare(header, true) + master.height;
                if (!m_cursor.fits(need))
                    newPage();
            }
            placeBody(header);
        }
    }

    // A fixed-row form is filled up with empty rows, so that the footer lands in its place.
    // Empty rows only fill the page in hand, leaving room for the section's footer: a form
    // asking for more rows than fit would otherwise start page after page of them.
    void fillFixedRows(const Section& section, const Band& master, int dataset, long count)
    {
        if (master.rowsPerPage <= 0 || m_page.continuous)
            return;
        const double footer = section.footer >= 0 ? m_placer.prepare(section.footer, true) : 0;
        const long savedLine = m_context.line;
        if (dataset >= 0)
            m_context.current[static_cast<std::size_t>(dataset)] = -1;
        m_context.line = 0;
        while (!m_cursor.rowsFull(master.rowsPerPage) && emptyRowFits(section.master, footer)) {
            placeRecord(section.master);
            m_cursor.countRow();
        }
        if (dataset >= 0)
            m_context.current[static_cast<std::size_t>(dataset)] = std::max(0L, count - 1);
        m_context.line = savedLine;
    }

    void runSection(int s)
    {
        const Section& section = m_report.sections[static_cast<std::size_t>(s)];
        const Band& master = model(section.master);
        const int dataset = datasetOf(s);
        const long count = recordCount(s);
        const GroupBreaks breaks = groupBreaks(section, dataset, count);
        const std::size_t levels = breaks.levels();
        const SectionAggregates ids = sectionAggregates(s, levels);

        m_section = s;
        setRecord(dataset, 0);
        placeColumnHeader(section, master);
        for (long r = 0; r < count; ++r) {
            const std::size_t begun = breaks.firstBegun(r);
            if (r > 0 && begun < levels) {
                setRecord(dataset, r - 1);
                closeGroups(section, levels, begun);
            }
            setRecord(dataset, r);
            openGroups(s, section, master, breaks, ids, begun, r);
            placeRecord(section.master);
            for (std::size_t id : ids.page)
                m_context.accumulators[id].add(evaluate(m_report.symbols.aggregates[id].arg, m_context));
            m_cursor.countRow();
            if (m_cursor.rowsFull(master.rowsPerPage) && r + 1 < count)
                newPage();
        }
        if (count > 0 && levels > 0) {
            setRecord(dataset, count - 1);
            closeGroups(section, levels, 0);
        }
        fillFixedRows(section, master, dataset, count);
        flushColumns();
        if (section.footer >= 0)
            placeBody(section.footer);
        m_section = -1;
    }

    const CompiledReport& m_report;
    const PageSettings& m_page;
    PreparedReport m_out;
    LayoutContext m_context;
    BandPlacer m_placer;
    bool m_countOnly;
    std::vector<Primitive> m_spareItems; // empty, with the room of the page handed over last
    int m_maxPages;
    const PageSink* m_sink;
    TextBreaker& m_breaker;
    std::string_view m_firstLine;
    double m_pageWidth;
    double m_pageHeight;
    PageCursor m_cursor;
    double m_columnWidth = 0;
    int m_pageNumber = 0;
    int m_section = -1;
};

} // namespace

Result<PreparedReport> layoutReport(const CompiledReport& report, const ReportTables& tables,
    TextMeasurer& measurer, const DateTime& now, int maxPages, std::string_view firstLine)
{
    return layoutReport(report, tables, measurer, now, PageSink {}, maxPages, 0, firstLine);
}

Result<PreparedReport> layoutReport(const CompiledReport& report, const ReportTables& tables,
    TextMeasurer& measurer, const DateTime& now, const PageSink& sink, int maxPages, double barcodeDotsPerMm,
    std::string_view firstLine)
{
    TextBreaker breaker(measurer);
    try {
        int totalPages = 0;
        if (report.symbols.usesTotalPages) {
            Paginator counter(report, tables, breaker, now, true, 0, maxPages, nullptr, barcodeDotsPerMm, firstLine);
            (void)counter.run();
            totalPages = counter.pageCount();
        }
        Paginator paginator(report, tables, breaker, now, false, totalPages, maxPages, sink ? &sink : nullptr,
            barcodeDotsPerMm, firstLine);
        return paginator.run();
    } catch (const SinkFailed& failed) {
        return failed.error;
    } catch (const PageLimitReached&) {
        return makeError(CoreError::TooManyPages, "the report runs over " + std::to_string(maxPages) + " pages");
    }
}

} // namespace tarnvel::engine
