export type ClassValue = string | false | null | undefined

/** Joins the class names that are set; later utilities win over the components layer by cascade. */
export function cn(...classes: ClassValue[]): string {
  return classes.filter(Boolean).join(' ')
}
