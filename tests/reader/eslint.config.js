// Lint of the reader's interface modules and of their browser tests. Run
// from the top of the source tree (ctest does):
//   tests/reader/node_modules/.bin/eslint -c tests/reader/eslint.config.js src/reader/ui tests/reader/e2e
// With -c the patterns below are relative to the folder it runs in.
import js from '@eslint/js';
import globals from 'globals';
import importPlugin from 'eslint-plugin-import';

const faults = {
  ...js.configs.recommended.rules,
  // An unused catch binding or trailing argument is no fault.
  'no-unused-vars': ['error', { args: 'after-used', caughtErrors: 'none' }],
  // Every relative import names a file that is there and exports what is
  // asked of it; imports never run in a circle, however long.
  'import/no-unresolved': 'error',
  'import/named': 'error',
  'import/no-cycle': ['error', { maxDepth: Infinity }],
  'import/no-self-import': 'error',
  'import/no-duplicates': 'error',
};

export default [
  {
    files: ['src/reader/ui/**/*.js', 'tests/reader/lint/**/*.js'],
    languageOptions: { ecmaVersion: 2024, sourceType: 'module', globals: { ...globals.browser } },
    plugins: { import: importPlugin },
    rules: faults,
  },
  {
    // The tests run in Node and hand functions to the page, which run there.
    files: ['tests/reader/e2e/**/*.mjs'],
    languageOptions: { ecmaVersion: 2024, sourceType: 'module', globals: { ...globals.node, ...globals.browser } },
    plugins: { import: importPlugin },
    rules: faults,
  },
];
