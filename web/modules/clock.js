// The two clocks of a game with a time control. They start at the game's first move (as on
// lichess, the first move is free); from then on the side to move's clock runs, and a move
// adds its side's increment. Times in milliseconds; now is a caller's clock (performance.now()
// or Date.now()), so that a test can drive it. Shared by the page and Node.
//
//   parseControl('180+2') -> { base: 180000, increment: 2000 };  parseControl('move 1000')
//     -> { movetime: 1000 }
//   const c = new Clocks({ base, increment })
//   c.moved(side, now)     side ('w' or 'b') has made a move
//   c.left(side, now)      its time left; c.flagged(now) the side whose time is up, or null
//   c.stop(now)            both stop (the game ended)
//   c.toJSON(now) / Clocks.fromJSON(data, now): kept with the time left, not the wall clock,
//     so that the time the page was away is nobody's

export function parseControl(value) {
  const move = /^move (\d+)$/.exec(value);
  if (move) return { movetime: Number(move[1]) };
  const clock = /^(\d+(?:\.\d+)?)\+(\d+(?:\.\d+)?)$/.exec(value);
  if (!clock) return null;
  return { base: Math.round(Number(clock[1]) * 1000), increment: Math.round(Number(clock[2]) * 1000) };
}

export class Clocks {
  constructor({ base, increment }) {
    this.increment = increment;
    this.time = { w: base, b: base };
    this.running = null;  // the side whose clock runs
    this.since = 0;       // when it started
  }

  left(side, now) {
    return this.time[side] - (this.running === side ? now - this.since : 0);
  }

  moved(side, now) {
    // The first move, made with no clock running, is free.
    if (this.running === side) this.time[side] = this.left(side, now) + this.increment;
    this.running = side === 'w' ? 'b' : 'w';
    this.since = now;
  }

  // The side to move's clock runs (again): after a take back or a reload.
  resume(side, now) {
    if (this.running !== null) this.time[this.running] = this.left(this.running, now);
    this.running = side;
    this.since = now;
  }

  stop(now) {
    if (this.running !== null) this.time[this.running] = this.left(this.running, now);
    this.running = null;
  }

  flagged(now) {
    return this.running !== null && this.left(this.running, now) <= 0 ? this.running : null;
  }

  toJSON(now) {
    return { increment: this.increment, w: this.left('w', now), b: this.left('b', now), running: this.running };
  }

  static fromJSON(data, now) {
    const c = new Clocks({ base: 0, increment: data.increment });
    c.time = { w: data.w, b: data.b };
    c.running = data.running;
    c.since = now;
    return c;
  }
}

// As a clock shows it: minutes and seconds, with tenths under ten seconds.
export function clockText(ms) {
  const t = Math.max(0, ms);
  if (t < 10000) return `0:0${(Math.floor(t / 100) / 10).toFixed(1)}`;
  const s = Math.ceil(t / 1000);
  const h = Math.floor(s / 3600), m = Math.floor((s % 3600) / 60), sec = String(s % 60).padStart(2, '0');
  return h ? `${h}:${String(m).padStart(2, '0')}:${sec}` : `${m}:${sec}`;
}
