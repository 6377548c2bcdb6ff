// The undo history of the marks: every change (a new mark, a mark moved or edited, a mark
// deleted) is one step that undo takes back and redo does again. `ops` is the list of marks in
// force, oldest first, as drawn; it is a new array after every change, so a drawing made from
// one list can tell that it is out of date by comparing the list itself.
export class MarkHistory {
  constructor() {
    this.ops = [];
    this.done = [];
    this.undone = [];
  }

  add(op) {
    this.#apply({ at: this.ops.length, before: null, after: op });
  }

  // Puts `after` in the place of `before` (the same mark moved or edited).
  replace(before, after) {
    const at = this.ops.indexOf(before);
    if (at >= 0) this.#apply({ at, before, after });
  }

  remove(op) {
    const at = this.ops.indexOf(op);
    if (at >= 0) this.#apply({ at, before: op, after: null });
  }

  canUndo() {
    return this.done.length > 0;
  }

  canRedo() {
    return this.undone.length > 0;
  }

  undo() {
    const step = this.done.pop();
    if (!step) return;
    this.#put(step.at, step.after, step.before);
    this.undone.push(step);
  }

  redo() {
    const step = this.undone.pop();
    if (!step) return;
    this.#put(step.at, step.before, step.after);
    this.done.push(step);
  }

  #apply(step) {
    this.#put(step.at, step.before, step.after);
    this.done.push(step);
    this.undone.length = 0;
  }

  // At index `at`, `from` (null: nothing) becomes `to` (null: nothing).
  #put(at, from, to) {
    const ops = this.ops.slice();
    if (from && to) ops[at] = to;
    else if (to) ops.splice(at, 0, to);
    else ops.splice(at, 1);
    this.ops = ops;
  }
}
