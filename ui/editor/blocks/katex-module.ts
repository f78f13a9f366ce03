// KaTeX and its stylesheet, in a script of their own: the editor loads them when it first draws a formula.
import katex from 'katex';
import 'katex/dist/katex.min.css';

export { katex };
