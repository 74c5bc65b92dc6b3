// The lessons and the projector mode as the link holds them, without a
// browser: what a lesson fills in, what the link's own values keep, and the
// words for what cannot be taken.
//
// node --test tests/web/lessons_test.mjs
import assert from "node:assert/strict";
import test from "node:test";

import { LESSONS, lessonLink, lessonNamed, projectorOf, withLesson } from "../../web/page/js/lessons.js";

test("every lesson is one line with a name a link can hold, and names apart", () => {
  const names = LESSONS.map((l) => l.name);
  assert.equal(new Set(names).size, names.length, "no two lessons share a name");
  for (const l of LESSONS) {
    assert.match(l.name, /^[a-z][a-z-]*$/, l.name);
    assert.doesNotMatch(l.line, /\n/, l.name);
    assert.ok(l.values.key !== undefined && ["line", "hex", "cipher"].filter((n) => n in l.values).length === 1, l.name + " names a key and one text");
  }
  for (const wanted of ["watch a bit cross the seam", "why the stream pass undoes itself"]) {
    assert.ok(LESSONS.some((l) => l.line === wanted), wanted);
  }
});

test("a lesson fills in the link, and the link's own values win", () => {
  const seam = lessonNamed("seam");
  const cases = [
    [{ lesson: "seam" }, { ...seam.values }, "the lesson alone"],
    [{ lesson: "seam", stage: "3" }, { ...seam.values, stage: "3" }, "a stage of the link's own"],
    [{ lesson: "seam", hex: "00ff10ef" }, { key: seam.values.key, hex: "00ff10ef", stage: "2", nibble: "0" }, "the link's hex stands for the lesson's line"],
    [{ lesson: "hidden-characters", line: "abcd" }, { key: "0123456789", line: "abcd" }, "the link's line stands for the lesson's hex"],
    [{ key: "77", lesson: "one-bit" }, { key: "77", line: "Nibbles!", stage: "5", flip: "text:3" }, "the link's key"],
    [{ lesson: "decrypt", line: "abcd" }, { key: "0123456789", line: "abcd", stage: "6" }, "the link's line stands for the lesson's ciphertext"],
  ];
  for (const [params, values, why] of cases) {
    const got = withLesson(params);
    assert.deepEqual(got.values, values, why);
    assert.equal(got.lesson.name, params.lesson, why);
    assert.deepEqual(got.notes, [], why);
  }
});

test("a link without a lesson is left as it is, and an unknown lesson is named", () => {
  assert.deepEqual(withLesson({ key: "1", line: "abcd" }), { values: { key: "1", line: "abcd" }, lesson: null, notes: [] });
  const got = withLesson({ lesson: "nope", key: "1" });
  assert.deepEqual(got.values, { key: "1" });
  assert.equal(got.lesson, null);
  assert.equal(got.notes.length, 1);
  assert.match(got.notes[0], /^The link's lesson=nope is no lesson \(seam, stream-undo, .*\): the page opens without one\.$/);
});

test("projector=1 is on, 0 or none off, anything else named", () => {
  const cases = [
    [{}, false, null],
    [{ projector: "1" }, true, null],
    [{ projector: "0" }, false, null],
    [{ projector: "yes" }, false, "The link's projector=yes is neither 1 (on) nor 0 (off): the projector mode stays off."],
    [{ projector: "" }, false, "The link's projector= is neither 1 (on) nor 0 (off): the projector mode stays off."],
  ];
  for (const [params, on, note] of cases) {
    const got = projectorOf(params);
    assert.equal(got.on, on, JSON.stringify(params));
    assert.deepEqual(got.notes, note ? [note] : [], JSON.stringify(params));
  }
});

test("a lesson's link holds its name and the projector mode", () => {
  assert.equal(lessonLink(lessonNamed("stream-undo"), false), "#lesson=stream-undo");
  assert.equal(lessonLink(lessonNamed("seam"), true), "#lesson=seam&projector=1");
});
