#!/usr/bin/node
// A parent application's side of wintext, in Node.js with no packages beyond its own.
//
// Starts the helper, asks whether the screen may be captured, then polls the text of some regions
// of an application's window with an "ocr" request and prints what was read. A helper that dies
// or does not answer in time is stopped and started again, and the request is asked once more.
//
//   examples/wintext_client.js --owner Player --regions '[[10,10,300,36]]' --count 3 -- build/wintext
'use strict';

const { spawn } = require('node:child_process');
const readline = require('node:readline');

class HelperGone extends Error {}

// One running helper process; requests go one at a time.
class Helper {
  constructor(command) {
    this.process = spawn(command[0], command.slice(1), { stdio: ['pipe', 'pipe', 'inherit'] });
    this.lines = [];
    this.waiting = null;
    this.ended = false;
    this.status = 'still running';
    // A write to a helper that has died must not end the client.
    this.process.stdin.on('error', () => {});
    this.process.on('error', (error) => { this.status = error.message; this._end(); });
    this.process.on('exit', (code, signal) => {
      this.status = signal ? `signal ${signal}` : `exit status ${code}`;
    });
    readline.createInterface({ input: this.process.stdout })
      .on('line', (line) => this._deliver(line))
      .on('close', () => this._end());
  }

  _deliver(line) {
    if (!this.waiting) { this.lines.push(line); return; }
    const { resolve } = this.waiting;
    this.waiting = null;
    resolve(line);
  }

  _end() {
    this.ended = true;
    if (!this.waiting) return;
    const { reject } = this.waiting;
    this.waiting = null;
    // The exit status arrives just after the end of its output.
    setTimeout(() => reject(new HelperGone(`it died (${this.status})`)), 50);
  }

  ask(request, timeoutMs) {
    this.process.stdin.write(JSON.stringify(request) + '\n');
    return new Promise((resolve, reject) => {
      if (this.lines.length) { resolve(this.lines.shift()); return; }
      if (this.ended) { reject(new HelperGone(`it died (${this.status})`)); return; }
      const timer = setTimeout(() => {
        this.waiting = null;
        reject(new HelperGone(`no reply within ${timeoutMs / 1000} s`));
      }, timeoutMs);
      this.waiting = {
        resolve: (line) => { clearTimeout(timer); resolve(line); },
        reject: (error) => { clearTimeout(timer); reject(error); },
      };
    }).then((line) => JSON.parse(line));
  }

  stop() {
    this.process.kill('SIGKILL');
    this.process.stdin.destroy();
    this.process.stdout.destroy();
  }
}

// Keeps a helper running and asks it requests, starting a new one when it goes away.
class Client {
  constructor(command, timeoutMs, attempts) {
    this.command = command;
    this.timeoutMs = timeoutMs;
    this.attempts = attempts;
    this.helper = null;
  }

  async ask(request) {
    for (let attempt = 1; attempt <= this.attempts; attempt++) {
      try {
        if (!this.helper) await this._start();
        return await this.helper.ask(request, this.timeoutMs);
      } catch (problem) {
        if (!(problem instanceof HelperGone)) throw problem;
        console.error(`wintext client: the helper is gone: ${problem.message}; ` +
                      `restarting (attempt ${attempt} of ${this.attempts})`);
        this.close();
      }
    }
    throw new HelperGone(`no reply after ${this.attempts} attempts`);
  }

  async _start() {
    this.helper = new Helper(this.command);
    const access = await this.helper.ask({ cmd: 'access' }, this.timeoutMs);
    if (!access.granted) console.error('wintext client: the screen may not be captured');
  }

  close() {
    if (this.helper) this.helper.stop();
    this.helper = null;
  }
}

// The lines to print for one "ocr" reply.
function describe(reply, owner) {
  if ('error' in reply) return [`error: ${reply.error}`];
  if (!reply.running) return [`${owner} is not running`];
  const w = reply.window;
  const lines = [`window ${w.id}: ${w.w}x${w.h} at (${w.x}, ${w.y}), scale ${reply.scale}, ` +
                 `capture ${reply.captureMs.toFixed(0)} ms, ocr ${reply.ocrMs.toFixed(0)} ms`];
  for (const region of reply.regions) {
    lines.push(`  ${JSON.stringify(region.rect)} ${region.texts.map((t) => t.t).join(' / ')}`);
  }
  return lines;
}

const kUsage = `Usage: wintext_client.js [--owner NAME] [--regions JSON] [--languages A,B] [--fast]
       [--min-scale N] [--count N] [--interval S] [--timeout S] [--attempts N] [-- HELPER ARGS...]`;

function parseArguments(argv) {
  const options = { owner: 'rekordbox', count: 1, interval: 1, timeout: 10, attempts: 3,
                    helper: ['wintext'] };
  const numbers = { '--min-scale': 'minScale', '--count': 'count', '--interval': 'interval',
                    '--timeout': 'timeout', '--attempts': 'attempts' };
  for (let i = 0; i < argv.length; i++) {
    const option = argv[i];
    if (option === '--') { if (i + 1 < argv.length) options.helper = argv.slice(i + 1); break; }
    if (option === '--fast') { options.fast = true; continue; }
    if (option === '--help') { console.log(kUsage); process.exit(0); }
    if (i + 1 >= argv.length) throw new Error(`${option} wants a value`);
    const value = argv[++i];
    if (option === '--owner') options.owner = value;
    else if (option === '--regions') options.regions = JSON.parse(value);
    else if (option === '--languages') options.languages = value.split(',');
    else if (option in numbers && !Number.isNaN(Number(value))) options[numbers[option]] = Number(value);
    else throw new Error(`bad option ${option} ${value}`);
  }
  return options;
}

async function main() {
  let options;
  try {
    options = parseArguments(process.argv.slice(2));
  } catch (error) {
    console.error(`wintext client: ${error.message}\n${kUsage}`);
    return 2;
  }
  const request = { cmd: 'ocr', owner: options.owner };
  if (options.regions !== undefined) request.regions = options.regions;
  if (options.languages) request.languages = options.languages;
  if (options.fast) request.level = 'fast';
  if (options.minScale !== undefined) request.minScale = options.minScale;

  const client = new Client(options.helper, options.timeout * 1000, options.attempts);
  try {
    for (let poll = 0; options.count === 0 || poll < options.count; poll++) {
      if (poll) await new Promise((resolve) => setTimeout(resolve, options.interval * 1000));
      for (const line of describe(await client.ask(request), options.owner)) console.log(line);
    }
  } catch (problem) {
    if (!(problem instanceof HelperGone)) throw problem;
    console.error(`wintext client: giving up: ${problem.message}`);
    return 1;
  } finally {
    client.close();
  }
  return 0;
}

main().then((status) => { process.exitCode = status; });
