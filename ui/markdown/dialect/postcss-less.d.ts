// The LESS syntax for postcss ships without type declarations.
declare module 'postcss-less' {
  import type { Syntax } from 'postcss';
  const syntax: Syntax;
  export default syntax;
}
