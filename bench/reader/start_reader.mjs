// Starting a compiled book's reader for a benchmark: the time from the start
// to its address on the first line of its output.
import { spawn } from 'node:child_process';

export const now = () => performance.timeOrigin + performance.now();

// Starts book with data as the user's data folder; resolves to the child,
// its address, when it was started and the milliseconds until the address
// was printed.
export async function startReader(book, data) {
  const started = now();
  const child = spawn(book, ['--no-browser', '--port', '0'], {
    env: { ...process.env, XDG_DATA_HOME: data }, stdio: ['ignore', 'pipe', 'inherit'],
  });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      if (out.includes('\n')) resolve(out.split('\n')[0].trim());
    });
    child.on('exit', (code) => reject(new Error(`${book} ended (${code})`)));
  });
  return { child, url, started, address: now() - started };
}
