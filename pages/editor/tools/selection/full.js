// Full screen: the whole monitor, selected as soon as the shape is chosen or the screen clicked.
export default {
  shape: 'full',
  label: 'Full screen',
  hint: 'Click the screen you want.',
  selectsAtOnce: true,
  press: (p, ed) => ({ select: ed.fullRecord() }),
};
