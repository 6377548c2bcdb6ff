// The selection shapes in the shape bar's order; a shape's key is its place in the bar.
import rect from './rect.js';
import ellipse from './ellipse.js';
import free from './free.js';
import points from './points.js';
import full from './full.js';
import win from './window.js';

export const SHAPE_TOOLS = [rect, ellipse, free, points, full, win];

const BY_SHAPE = Object.fromEntries(SHAPE_TOOLS.map((t) => [t.shape, t]));

export const shapeTool = (shape) => BY_SHAPE[shape];
