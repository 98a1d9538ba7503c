'use strict';
// zarik-host serve: one element of a drawing as the drawing shows it (e.shape, docs/serve.md), for plan.js's
// drawElement: its polylines traced into the paths of their looks, its texts at their height, rotation and
// alignment, or as bars where they are too small to read.

// Kinds of a shape's polylines: 0 open, 1 closed, 2 a hatch's area (filled lightly), 3 a solid (filled whole).
const HATCH = (kind) => kind === 2, SOLID = (kind) => kind === 3, LINE = (kind) => kind !== 3;

// The shape's polylines of the kinds keep takes into path (a Path2D), at(x, y) their canvas points.
function traceShape(path, shape, at, keep) {
  for (const p of shape.paths) {
    if (!keep(p[0])) continue;
    for (let i = 1; i + 1 < p.length; i += 2) {
      const [x, y] = at(p[i], p[i + 1]);
      if (i === 1) path.moveTo(x, y); else path.lineTo(x, y);
    }
    if (p[0] !== 0) path.closePath();
  }
}

const CAPITALS_OF_SIZE = 0.72;  // the capitals' height of sans-serif type, of its size
const READABLE = 5;             // pixels of capitals' height below which a text is drawn as a bar

// A text's lines, those wider than its width broken after the last space that keeps them within it.
function wrapped(ctx, text, wrap) {
  const lines = [];
  for (const paragraph of text.split('\n')) {
    if (!(wrap > 0)) { lines.push(paragraph); continue; }
    let line = '';
    for (const word of paragraph.split(' ')) {
      const next = line ? `${line} ${word}` : word;
      if (line && ctx.measureText(next).width > wrap) { lines.push(line); line = word; } else line = next;
    }
    lines.push(line);
  }
  return lines;
}

// One element's texts at their height, rotation and alignment, on top; too small to read, as bars.
function drawShapeTexts(ctx, e, at, k) {
  for (const [x, y, height, rotation, factor, hAlign, vAlign, lineAdvance, wrapWidth, fit, held] of e.shape.texts) {
    const text = held === null ? e.text : held;  // null: the element's own text, as it is now
    if (typeof text !== 'string' || !text) continue;
    let h = height * k, widthFactor = factor || 1;
    const advance = lineAdvance * k, [sx, sy] = at(x, y);
    ctx.font = `${Math.max(h / CAPITALS_OF_SIZE, 0.5)}px sans-serif`;
    if (fit) {
      // Made to run its length: an aligned text by its height, a fit one by its width.
      const ratio = wrapWidth * k / Math.max(ctx.measureText(text).width * widthFactor, 1e-9);
      if (fit === 1) h *= ratio; else widthFactor *= ratio;
      ctx.font = `${Math.max(h / CAPITALS_OF_SIZE, 0.5)}px sans-serif`;
    }
    ctx.setTransform(devicePixelRatio, 0, 0, devicePixelRatio, 0, 0);
    ctx.translate(sx, sy);
    ctx.rotate(-rotation * Math.PI / 180);
    ctx.scale(widthFactor, 1);
    const lines = fit ? [text] : wrapped(ctx, text, wrapWidth * k / widthFactor);
    const block = h + advance * (lines.length - 1);
    const first = vAlign === 1 ? -0.3 * h - advance * (lines.length - 1) : vAlign === 2 ? h - block / 2 : vAlign === 3 ? h : 0;
    if (h < READABLE) {
      ctx.fillStyle = '#c4cedb';
      lines.forEach((line, i) => {
        const width = line.length * 0.6 * h;
        ctx.fillRect(-width * hAlign / 2, first + advance * i - h, width, Math.max(h, 1));
      });
      continue;
    }
    ctx.fillStyle = '#1d2430';
    ctx.textAlign = hAlign === 1 ? 'center' : hAlign === 2 ? 'right' : 'left';
    ctx.textBaseline = 'alphabetic';
    lines.forEach((line, i) => ctx.fillText(line, 0, first + advance * i));
  }
  ctx.setTransform(devicePixelRatio, 0, 0, devicePixelRatio, 0, 0);
  ctx.textAlign = 'left';
}
