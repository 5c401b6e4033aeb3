// Faults the reader's lint must report (browser.reader_lint_reports_faults): an
// import circle with second.js, a name second.js does not export, a name
// defined nowhere and a variable never used.
import { second, missing } from './second.js';

export function first() {
  const unused = 1;
  return second() + missing + undefinedName;
}
