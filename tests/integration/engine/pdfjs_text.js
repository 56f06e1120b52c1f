// Prints the text pdf.js extracts from a PDF, page by page, as a viewer's search and copy see it.
// usage: NODE_PATH=<folder holding pdfjs-dist> node pdfjs_text.js file.pdf
const fs = require("fs");
const pdfjs = require("pdfjs-dist/legacy/build/pdf.js");

(async () => {
    const data = new Uint8Array(fs.readFileSync(process.argv[2]));
    const doc = await pdfjs.getDocument({ data, verbosity: 0 }).promise;
    for (let n = 1; n <= doc.numPages; ++n) {
        const page = await doc.getPage(n);
        const content = await page.getTextContent();
        process.stdout.write(content.items.map((item) => item.str + (item.hasEOL ? "\n" : "")).join("") + "\f");
    }
})().catch((error) => {
    process.stderr.write(String(error) + "\n");
    process.exit(1);
});
