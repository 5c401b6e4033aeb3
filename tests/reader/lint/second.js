// The other half of the import circle of first.js.
import { first } from './first.js';

export function second() {
  return typeof first;
}
